#pragma once

namespace ledra
{

/** The largest absolute sample value of a block (0 for an empty one), four
    samples at a time where the processor can. A NaN sample may be passed
    over or make the result NaN; callers treat a result that is not finite
    as silence. */
float absolutePeak (const float* samples, int numSamples) noexcept;

} // namespace ledra
