#include "grid/ButterflyTrail.h"

#include <algorithm>
#include <cmath>

namespace ledra
{

bool ButterflyTrail::stepDue (double sampleRate, int numSamples) noexcept
{
    if (sampleRate <= 0.0 || numSamples <= 0)
        return false;

    sampleCounter += numSamples;
    const double stepSamples = (double) stepMs / 1000.0 * sampleRate;

    if (sampleCounter < stepSamples)
        return false;

    sampleCounter -= stepSamples;
    return true;
}

void ButterflyTrail::record (const ChannelColumns& live) noexcept
{
    for (int channel = 0; channel < 2; ++channel)
    {
        auto& channelHistory = history[(size_t) channel];
        const auto& newest = live[(size_t) channel];

        for (size_t i = 0; i < (size_t) gridSize; ++i)
        {
            channelHistory[2][i].store (channelHistory[1][i].load (std::memory_order_relaxed), std::memory_order_relaxed);
            channelHistory[1][i].store (channelHistory[0][i].load (std::memory_order_relaxed), std::memory_order_relaxed);
            channelHistory[0][i].store (newest[i], std::memory_order_relaxed);
        }
    }
}

void ButterflyTrail::reset() noexcept
{
    for (auto& channel : history)
        for (auto& step : channel)
            for (auto& code : step)
                code.store (0, std::memory_order_relaxed);

    sampleCounter = 0.0;
}

int ButterflyTrail::fadeFactor (int step) const noexcept
{
    const float remaining = std::clamp (1.0f - (float) (step + 1) * stepMs / fadeMs, 0.0f, 1.0f);
    return (int) std::lround (15.0f * std::pow (remaining, fadeCurve));
}

PadCode ButterflyTrail::dim (PadCode code, int factor) noexcept
{
    if (code == 0)
        return 0;

    const int colour = padColourIndex (code);
    const int brightness = padBrightness (code);

    if (colour != 0 && brightness != 0 && factor >= 1)
    {
        const int dimmed = (brightness * factor) / 15;

        if (dimmed >= 1)
            return makePadCode (colour, std::min (dimmed, 15));
    }

    return makePadCode (colour, 2);
}

void ButterflyTrail::render (PadCode grid[gridCells], const ChannelColumns& live, int orientation, bool mono) const noexcept
{
    std::fill (grid, grid + gridCells, (PadCode) 0);

    const int rightChannel = mono ? 0 : 1;
    const auto& left = live[0];
    const auto& right = live[(size_t) rightChannel];
    placeColumn (grid, left.data(), 3, orientation);
    placeColumn (grid, right.data(), 4, orientation);

    for (int step = 0; step < steps; ++step)
    {
        const int factor = fadeFactor (step);
        MeterColumn leftPast {}, rightPast {};

        for (size_t i = 0; i < (size_t) gridSize; ++i)
        {
            leftPast[i] = dim (history[0][(size_t) step][i].load (std::memory_order_relaxed), factor);
            rightPast[i] = dim (history[(size_t) rightChannel][(size_t) step][i].load (std::memory_order_relaxed), factor);
        }

        placeColumn (grid, leftPast.data(), 2 - step, orientation);
        placeColumn (grid, rightPast.data(), 5 + step, orientation);
    }
}

} // namespace ledra
