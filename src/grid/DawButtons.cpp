#include "grid/DawButtons.h"

namespace ledra
{

namespace
{
    /** A row per surface button the Launchpad stands in for. */
    struct SurfaceButton
    {
        ButtonAction action;
        int mackieNote; // the first strip's, for a strip's button
        int huiZone;    // the first strip's zone, for a strip's button
        int huiPort;
    };

    // The Mackie Control's buttons: REC/RDY 00-07, BANK 2E 2F, CHANNEL 30 31.
    // HUI's: a strip's record-ready is port 7 of its zone (00-07); channel
    // and bank moves are zone 0A, ports 0 channel left, 1 bank left, 2
    // channel right, 3 bank right.
    constexpr SurfaceButton surfaceButtons[] {
        {ButtonAction::recordReady, 0x00, 0x00, 7},
        {ButtonAction::bankLeft, 0x2E, 0x0A, 1},
        {ButtonAction::bankRight, 0x2F, 0x0A, 3},
        {ButtonAction::channelLeft, 0x30, 0x0A, 0},
        {ButtonAction::channelRight, 0x31, 0x0A, 2},
    };

    constexpr int strips = 8;
} // namespace

HostMessages hostMessagesFor (DawProtocol protocol, ButtonAction action, int strip, bool pressed) noexcept
{
    HostMessages messages;

    if (action == ButtonAction::recordReady && (strip < 0 || strip >= strips))
        return messages;

    for (const auto& button : surfaceButtons)
    {
        if (button.action != action)
            continue;

        const int offset = action == ButtonAction::recordReady ? strip : 0;

        if (protocol == DawProtocol::mackieControl)
        {
            messages.bytes = {0x90, (std::uint8_t) (button.mackieNote + offset), (std::uint8_t) (pressed ? 0x7F : 0x00)};
            messages.size = 3;
        }
        else
        {
            // The switch's zone, then its port, with 40 while pressed.
            messages.bytes = {0xB0, 0x0F, (std::uint8_t) (button.huiZone + offset), 0xB0, 0x2F, (std::uint8_t) (button.huiPort | (pressed ? 0x40 : 0x00))};
            messages.size = 6;
        }
    }

    return messages;
}

} // namespace ledra
