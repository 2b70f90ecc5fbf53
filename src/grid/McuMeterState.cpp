#include "grid/McuMeterState.h"

#include "grid/LedFrame.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace ledra
{

void McuMeterState::handleMessage (const std::uint8_t* bytes, int numBytes, double nowMs) noexcept
{
    if (bytes == nullptr || numBytes < 2)
        return;

    const int status = bytes[0] & 0xF0;
    const int d1 = bytes[1];

    if ((status == 0x80 || status == 0x90) && d1 <= 7)
    {
        // A note-on with velocity 0 disarms, as does any note-off; a note-on
        // whose velocity byte is missing counts as 0.
        const int d2 = numBytes >= 3 ? bytes[2] : 0;
        armed[(size_t) d1].store (status == 0x90 && d2 != 0, std::memory_order_relaxed);
        level[(size_t) d1].store (0, std::memory_order_relaxed);
        return;
    }

    if (status == 0xD0)
    {
        const auto strip = (size_t) ((d1 >> 4) & 7);
        const int value = d1 & 0x0F;

        if (value == 15)
            overload[strip].store (false, std::memory_order_relaxed);
        else if (value == 14)
            overload[strip].store (true, std::memory_order_relaxed);
        else
            level[strip].store ((std::uint8_t) value, std::memory_order_relaxed);

        lastMessageMs.store (nowMs, std::memory_order_relaxed);
    }
}

namespace
{
    // Top lit index per level index (8 = nothing lit).
    constexpr std::array<int, McuMeterState::maxLevel + 1> topLitIndex {8, 7, 6, 5, 4, 3, 3, 2, 2, 2, 1, 1, 0, 0};

    int topPadBrightness (int levelIndex) noexcept
    {
        const int top = topLitIndex[(size_t) levelIndex];
        int lo = levelIndex, hi = levelIndex;

        while (lo > 0 && topLitIndex[(size_t) (lo - 1)] == top)
            --lo;

        while (hi < McuMeterState::maxLevel && topLitIndex[(size_t) (hi + 1)] == top)
            ++hi;

        if (hi == lo)
            return 15;

        return std::min (15, 8 + ((levelIndex - lo) * 7) / (hi - lo));
    }
} // namespace

MeterColumn McuMeterState::stripColumn (int strip) const noexcept
{
    MeterColumn column {};

    if (strip < 0 || strip >= strips)
        return column;

    if (armed[(size_t) strip].load (std::memory_order_relaxed))
    {
        column[7] = indicatorCode;
        return column;
    }

    const double x = displayLevel[(size_t) strip];

    if (! (x >= 0.5))
        return column;

    const int levelIndex = std::min (maxLevel, (int) (x + 0.5));
    const int top = topLitIndex[(size_t) levelIndex];

    for (int i = top; i < gridSize; ++i)
        column[(size_t) i] = meterRowColours[(size_t) i];

    if (top < gridSize)
        column[(size_t) top] = makePadCode (padColourIndex (meterRowColours[(size_t) top]), topPadBrightness (levelIndex));

    if (overload[(size_t) strip].load (std::memory_order_relaxed))
        column[0] = indicatorCode;

    return column;
}

void McuMeterState::renderFrame (LedFrame& frame, int orientation) noexcept
{
    renderFrame (frame, orientation, juce::Time::getMillisecondCounterHiRes());
}

void McuMeterState::renderFrame (LedFrame& frame, int orientation, double nowMs) noexcept
{
    const double last = lastMessageMs.load (std::memory_order_relaxed);

    if (last == 0.0 || nowMs - last > silenceLimitMs)
    {
        frame.clear();
        return;
    }

    const double dt = lastRenderMs > 0.0 ? std::max (0.0, nowMs - lastRenderMs) / 1000.0 : 0.0;
    lastRenderMs = nowMs;

    for (size_t s = 0; s < (size_t) strips; ++s)
    {
        const double received = level[s].load (std::memory_order_relaxed);

        if (received >= displayLevel[s])
            displayLevel[s] = received;
        else
            displayLevel[s] = std::max (displayLevel[s] - fallLevelsPerSecond * dt, received);
    }

    for (int s = 0; s < strips; ++s)
    {
        const auto column = stripColumn (s);
        placeColumn (frame.pads.data(), column.data(), s, orientation);
    }
}

} // namespace ledra
