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

/** The protocols' names, as the window shows them and the settings keep them. */
constexpr const char* dawProtocolName (DawProtocol protocol) noexcept
{
    return protocol == DawProtocol::hui ? "HUI" : "Mackie Control";
}

/** What the surface sends the host for a button: up to two short messages. */
struct HostMessages
{
    std::array<std::uint8_t, 6> bytes {};
    int size = 0; // 0: the protocol has no such button
};

/** The host's messages for one of the surface's own buttons (bank and
    channel moves, a strip's record-ready), pressed or released, from each
    protocol's own table: a Mackie Control button is a note on channel 1,
    note-on 7F pressed and note-on 00 released; a HUI switch is its zone
    (`B0 0F <zone>`) then its port (`B0 2F <port>`, with 40 while pressed).
    Other actions send nothing. */
HostMessages hostMessagesFor (DawProtocol protocol, ButtonAction action, int strip, bool pressed) noexcept;

} // namespace ledra
