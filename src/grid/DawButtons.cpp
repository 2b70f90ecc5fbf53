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
    };

    // The Mackie Control's buttons: REC/RDY 00-07, BANK 2E 2F, CHANNEL 30 31.
    constexpr SurfaceButton surfaceButtons[] {
        {ButtonAction::recordReady, 0x00},
        {ButtonAction::bankLeft, 0x2E},
        {ButtonAction::bankRight, 0x2F},
        {ButtonAction::channelLeft, 0x30},
        {ButtonAction::channelRight, 0x31},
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
    }

    return messages;
}

} // namespace ledra
