#pragma once

#include "grid/McuMeterState.h"

#include <array>
#include <cstdint>

namespace ledra
{

/** What a HUI host (Pro Tools) sends the surface, into the DAW meter state
    the Mackie Control fills too: meters `A0 <strip> <side << 4 | level>` for
    eight strips' left and right, record-ready from the LED messages by zone
    and port (`B0 0C <zone>` then `B0 2C <port | 40 when on>`, port 7 of
    strip zones 0-7), and the keep-alive `90 00 00`, which the port answers.
    Everything else is ignored. Used on the MIDI input thread only. */
class HuiDecoder
{
public:
    enum class Result
    {
        ping,   // the keep-alive: to be answered
        meter,  // a strip's level
        zone,   // the zone of the LED message that follows
        led,    // a zone's LED (record-ready shown or not)
        ignored // anything else: counted
    };

    /** HUI's meter segments: level 1-C at -60, -50, -40, -30, -20, -14,
        -10, -8, -6, -4, -2 and 0 dBFS, C the clip. */
    static constexpr int clipLevel = 0x0C;

    /** `90 00 00`, or the note-off a bridge may make of it (PipeWire's JACK
        MIDI passes it on as `80 00 40`): HUI has no other note from the host. */
    static bool isPing (const std::uint8_t* bytes, int numBytes) noexcept
    {
        return numBytes == 3 && bytes[1] == 0x00 && ((bytes[0] == 0x90 && bytes[2] == 0x00) || bytes[0] == 0x80);
    }

    /** The Mackie Control level for a HUI level: both surfaces' meters have
        twelve segments at the same dBFS, so level n is level n, and the clip
        (C) is full scale with the overload shown. */
    static constexpr int mackieLevelOf (int huiLevel) noexcept { return huiLevel; }

    Result take (McuMeterState& state, const std::uint8_t* bytes, int numBytes, double nowMs) noexcept;

    /** Forgets the zone waiting for its port and the sides' levels (a port
        closed or opened). Only while no MIDI thread delivers. */
    void reset() noexcept;

private:
    int zone = -1; // the zone just selected; -1 when the next port byte has none
    std::array<std::array<std::uint8_t, 2>, McuMeterState::strips> sides {};
};

} // namespace ledra
