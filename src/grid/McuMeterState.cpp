#include "grid/McuMeterState.h"

#include "grid/LedFrame.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace ledra
{

std::uint64_t McuMeterState::packReading (int level, double atMs) noexcept
{
    const auto micros = atMs > 0.0 ? (std::uint64_t) (atMs * 1000.0) : 0;
    return (micros << 4) | (std::uint64_t) (level & 0x0F);
}

int McuMeterState::receivedLevel (int strip) const noexcept
{
    if (strip < 0 || strip >= strips)
        return 0;

    return (int) (received[(size_t) strip].load (std::memory_order_relaxed) & 0x0F);
}

double McuMeterState::receivedAtMs (int strip) const noexcept
{
    if (strip < 0 || strip >= strips)
        return 0.0;

    return (double) (received[(size_t) strip].load (std::memory_order_relaxed) >> 4) / 1000.0;
}

int McuMeterState::levelNow (int strip, double nowMs) const noexcept
{
    if (strip < 0 || strip >= strips)
        return 0;

    const auto reading = received[(size_t) strip].load (std::memory_order_relaxed);
    const int level = (int) (reading & 0x0F);
    const double age = nowMs - (double) (reading >> 4) / 1000.0;

    if (level == 0 || ! (age >= firstDivisionMs))
        return level;

    const double fallen = 1.0 + std::floor ((age - firstDivisionMs) / divisionMs);
    return fallen >= level ? 0 : level - (int) fallen;
}

void McuMeterState::handleMessage (const std::uint8_t* bytes, int numBytes, double nowMs) noexcept
{
    if (bytes == nullptr || numBytes < 2)
        return;

    // The Mackie Control listens on channel 1 only; a message on another
    // channel is some other device's.
    const int status = bytes[0];
    const int d1 = bytes[1];

    if ((status == 0x80 || status == 0x90) && d1 <= 7)
    {
        // A note-on with velocity 0 disarms, as does any note-off; a note-on
        // whose velocity byte is missing counts as 0. Either way the strip's
        // meter starts again from nothing.
        const int d2 = numBytes >= 3 ? bytes[2] : 0;
        armed[(size_t) d1].store (status == 0x90 && d2 != 0, std::memory_order_relaxed);
        received[(size_t) d1].store (packReading (0, nowMs), std::memory_order_relaxed);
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
            received[strip].store (packReading (value, nowMs), std::memory_order_relaxed);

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

int McuMeterState::stripLitRows (int strip) const noexcept
{
    if (strip < 0 || strip >= strips || armed[(size_t) strip].load (std::memory_order_relaxed))
        return 0;

    const double x = displayLevel[(size_t) strip];

    if (! (x >= 0.5))
        return 0;

    return gridSize - topLitIndex[(size_t) std::min (maxLevel, (int) (x + 0.5))];
}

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

void McuMeterState::renderFrame (LedFrame& frame, int orientation, double nowMs, PeakHold* hold) noexcept
{
    const double last = lastMessageMs.load (std::memory_order_relaxed);

    // A silent host's meters go dark; what it armed stays shown, since hosts
    // send no meters for a silent project (Live, Cakewalk) but do send arms.
    if (last == 0.0 || nowMs - last > silenceLimitMs)
    {
        frame.clear();

        if (hold != nullptr)
            hold->reset();

        // The window's preview keeps the levels last shown.
        for (int s = 0; s < strips; ++s)
        {
            drawn[(size_t) s] = stripColumn (s);

            if (armed[(size_t) s].load (std::memory_order_relaxed))
                placeColumn (frame.pads.data(), drawn[(size_t) s].data(), s, orientation);
        }

        return;
    }

    const double dt = lastRenderMs > 0.0 ? std::max (0.0, nowMs - lastRenderMs) / 1000.0 : 0.0;
    lastRenderMs = nowMs;

    for (int s = 0; s < strips; ++s)
    {
        auto& shown = displayLevel[(size_t) s];
        const double target = levelNow (s, nowMs);

        // The display's own fall smooths a host's jump down; it never goes
        // below what the surface itself would show.
        if (target >= shown)
            shown = target;
        else
            shown = std::max (shown - fallLevelsPerSecond * dt, target);
    }

    for (int s = 0; s < strips; ++s)
    {
        auto& column = drawn[(size_t) s];
        column = stripColumn (s);

        // An armed strip shows its arm alone.
        if (hold != nullptr && ! armed[(size_t) s].load (std::memory_order_relaxed))
        {
            hold->follow (s, stripLitRows (s), nowMs);
            hold->apply (s, column);
        }

        placeColumn (frame.pads.data(), column.data(), s, orientation);
    }
}

void McuMeterState::forget() noexcept
{
    for (size_t s = 0; s < (size_t) strips; ++s)
    {
        received[s].store (0, std::memory_order_relaxed);
        overload[s].store (false, std::memory_order_relaxed);
        armed[s].store (false, std::memory_order_relaxed);
        displayLevel[s] = 0.0;
    }

    lastMessageMs.store (0.0, std::memory_order_relaxed);
    lastRenderMs = 0.0;
    drawn = {};
}

} // namespace ledra
