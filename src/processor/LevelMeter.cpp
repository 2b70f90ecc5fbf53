/*
 * Turns a channel's published linear level into decibels, then into a share of the floor-to-top
 * range, then into lit pads. column builds on litRows, and both columns and putColumn build on
 * column, so they share one scale. The atomics are loaded one by one, so a reading may mix old and
 * new settings.
 */
#include "processor/LevelMeter.h"

#include "grid/LedFrame.h"

#include <algorithm>
#include <cmath>

namespace ledra
{

float LevelMeter::coefficient (double fs, float timeMs) noexcept
{
    return 1.0f - std::exp (-1.0f / (float) (fs * (double) timeMs * 0.001));
}

void LevelMeter::setSampleRate (double fs) noexcept
{
    sampleRate.store (fs);

    // A rate of zero or less is stored but leaves the release coefficient as it was.
    if (fs > 0.0)
        releaseCoeff.store (coefficient (fs, fastReleaseMs));
}

int LevelMeter::litRows (int channel) const noexcept
{
    if (channel < 0 || channel >= maxInputs)
        return 0;

    const float level = channels[(size_t) channel].level.load (std::memory_order_relaxed);
    const float db = level > 0.0f ? 20.0f * std::log10 (level) : silenceDb;
    const float bottom = floorDb.load (std::memory_order_relaxed);
    const float top = topDb.load (std::memory_order_relaxed);
    // With a floor of -23 and a top of 12, level 1.0 is 0 dB and gives 23 / 35, about 0.66.
    const float fraction = std::clamp ((db - bottom) / (top - bottom), 0.0f, 1.0f);
    return gridSize - unlitRows (fraction);
}

MeterColumn LevelMeter::column (int channel) const noexcept
{
    MeterColumn result {};

    for (int i = gridSize - litRows (channel); i < gridSize; ++i)
        result[(size_t) i] = meterRowColours[(size_t) i];

    return result;
}

ChannelColumns LevelMeter::columns() const noexcept
{
    ChannelColumns result;

    for (int c = 0; c < maxInputs; ++c)
        result[(size_t) c] = column (c);

    return result;
}

void LevelMeter::putColumn (LedFrame& frame, int channel, int position) const noexcept
{
    const auto codes = column (channel);
    placeColumn (frame.pads.data(), codes.data(), position, orientation.load (std::memory_order_relaxed));
}

} // namespace ledra
