#include "grid/HuiDecoder.h"

#include <algorithm>

namespace ledra
{

namespace
{
    constexpr int recordReadyPort = 7;
    constexpr int stripZones = McuMeterState::strips; // zones 00-07 are the strips
} // namespace

HuiDecoder::Result HuiDecoder::take (McuMeterState& state, const std::uint8_t* bytes, int numBytes, double nowMs) noexcept
{
    if (bytes == nullptr || numBytes < 1)
        return Result::ignored;

    // A port byte belongs to the zone message right before it, nothing between.
    const int pendingZone = zone;
    zone = -1;

    if (isPing (bytes, numBytes))
        return Result::ping;

    if (numBytes != 3)
        return Result::ignored;

    const int status = bytes[0], d1 = bytes[1], d2 = bytes[2];

    if (status == 0xA0)
    {
        const int side = d2 >> 4, level = d2 & 0x0F;

        if (d1 >= McuMeterState::strips || side > 1 || level > clipLevel)
            return Result::ignored;

        auto& strip = sides[(size_t) d1];
        strip[(size_t) side] = (std::uint8_t) level;

        // The strip shows the louder side; the clip while either clips.
        const int shown = std::max (strip[0], strip[1]);
        state.received[(size_t) d1].store (McuMeterState::packReading (mackieLevelOf (shown), nowMs), std::memory_order_relaxed);
        state.overload[(size_t) d1].store (shown == clipLevel, std::memory_order_relaxed);
        state.lastMessageMs.store (nowMs, std::memory_order_relaxed);
        return Result::meter;
    }

    if (status == 0xB0 && d1 == 0x0C)
    {
        zone = d2;
        return Result::zone;
    }

    if (status == 0xB0 && d1 == 0x2C)
    {
        if (pendingZone < 0)
            return Result::ignored;

        const int port = d2 & 0x0F;
        const bool on = (d2 & 0x40) != 0;

        if (pendingZone < stripZones && port == recordReadyPort)
        {
            state.armed[(size_t) pendingZone].store (on, std::memory_order_relaxed);
            state.received[(size_t) pendingZone].store (McuMeterState::packReading (0, nowMs), std::memory_order_relaxed);
        }

        return Result::led;
    }

    return Result::ignored;
}

void HuiDecoder::reset() noexcept
{
    zone = -1;

    for (auto& strip : sides)
        strip.fill (0);
}

} // namespace ledra
