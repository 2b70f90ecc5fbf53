/*
 * Finds a block's peak magnitude by clearing sign bits and keeping running maxima, sixteen samples
 * a pass with SSE2, then folds them into one value that a scalar loop carries on from.
 */
#include "processor/Peak.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LEDRA_PEAK_SSE 1
#endif

namespace ledra
{

float absolutePeak (const float* samples, int numSamples) noexcept
{
    float peak = 0.0f;
    int i = 0;

#if LEDRA_PEAK_SSE
    // Four accumulators, so the maxima do not wait on each other.
    const __m128 noSign = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 a = _mm_setzero_ps(), b = a, c = a, d = a;

    for (; i + 16 <= numSamples; i += 16)
    {
        a = _mm_max_ps (a, _mm_and_ps (_mm_loadu_ps (samples + i), noSign));
        b = _mm_max_ps (b, _mm_and_ps (_mm_loadu_ps (samples + i + 4), noSign));
        c = _mm_max_ps (c, _mm_and_ps (_mm_loadu_ps (samples + i + 8), noSign));
        d = _mm_max_ps (d, _mm_and_ps (_mm_loadu_ps (samples + i + 12), noSign));
    }

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (_mm_max_ps (a, b), _mm_max_ps (c, d)));
    peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
#endif

    // After the SSE passes this takes the remaining 0 to 15 samples: 35 samples make two passes
    // and leave 3. Without SSE it covers the whole block.
    for (; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}

} // namespace ledra
