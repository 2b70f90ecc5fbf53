#pragma once

namespace ledra
{

/** What a Launchpad button does in Ledra. */
enum class ButtonAction
{
    none,
    // to the DAW, as the surface's own buttons
    bankLeft,
    bankRight,
    channelLeft,
    channelRight,
    recordReady, // of a strip
    // on the surface itself
    clearClip, // of a strip: its clip pad goes dark until the host says overload again
    // in the window, as its controls do
    previousStyle,
    nextStyle,
    previousOrientation,
    nextOrientation,
    switchMode
};

struct ButtonPress
{
    ButtonAction action = ButtonAction::none;
    int strip = -1; // for recordReady and clearClip

    bool operator== (const ButtonPress& other) const noexcept { return action == other.action && strip == other.strip; }
};

/** The buttons of the area every model shares, by programmer-mode LED index:
    the top row's four arrows (91 up, 92 down, 93 left, 94 right) and the
    mode switch, the top row's last button (98). */
namespace buttons
{
    constexpr int up = 91, down = 92, left = 93, right = 94, modeSwitch = 98;
}

/** What pressing the button (or pad) with this LED index does, in DAW mode
    or in Audio mode, with the picture turned by the orientation: in DAW mode
    the arrows move the DAW's bank and channel, the pad where a strip's arm
    shows is its record-ready and the pad where its clip shows clears it; in
    Audio mode the left and right arrows step through the styles, up and
    down through the orientations; in both the mode switch. */
ButtonPress buttonAction (int ledIndex, bool dawMode, int orientation) noexcept;

/** The LED index of the pad where item (0 the top) of the column at a
    position (0 the left) shows in an orientation; 0 for none. */
int padIndexOf (int position, int item, int orientation) noexcept;

} // namespace ledra
