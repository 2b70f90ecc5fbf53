#pragma once

#include "grid/ButtonMap.h"

#include <array>
#include <cstdint>

namespace ledra
{

/** How the DAW talks to the surface. */
enum class DawProtocol
{
    mackieControl,
    hui
};

/** What the surface sends the host for a button: up to two short messages. */
struct HostMessages
{
    std::array<std::uint8_t, 6> bytes {};
    int size = 0; // 0: the protocol has no such button
};

/** The host's messages for one of the surface's own buttons (bank and
    channel moves, a strip's record-ready), pressed or released, from each
    protocol's own table: a Mackie Control button is a note on channel 1,
    note-on 7F pressed and note-on 00 released. Other actions send nothing. */
HostMessages hostMessagesFor (DawProtocol protocol, ButtonAction action, int strip, bool pressed) noexcept;

} // namespace ledra
