// The Launchpad's buttons as the map gives them: each button in each mode
// (and for the pads, each orientation), and what goes to a Mackie Control host
// for them, byte for byte from the protocol's button table.
#include "grid/ButtonMap.h"
#include "grid/DawButtons.h"

#include <gtest/gtest.h>

using namespace ledra;

TEST (ButtonMap, EachButtonInEachMode)
{
    using A = ButtonAction;
    const struct
    {
        int led;
        bool daw;
        ButtonPress expected;
    } cases[] = {
        // the top row: up, down, left, right arrows (91-94), the mode buttons (95-98)
        {91, true, {A::channelLeft}},
        {92, true, {A::channelRight}},
        {93, true, {A::bankLeft}},
        {94, true, {A::bankRight}},
        {91, false, {A::previousOrientation}},
        {92, false, {A::nextOrientation}},
        {93, false, {A::previousStyle}},
        {94, false, {A::nextStyle}},
        {98, true, {A::switchMode}},
        {98, false, {A::switchMode}},
        {95, true, {}},
        {97, false, {}},
        // the right column and grid pads that show nothing of a strip's arm or clip
        {89, true, {}},
        {19, false, {}},
        {44, true, {}},
        {11, false, {}},
        {99, true, {}}, // the logo
    };

    for (const auto& c : cases)
        EXPECT_EQ (buttonAction (c.led, c.daw, 0), c.expected) << c.led << (c.daw ? " DAW" : " Audio");
}

// A strip's arm pad is the foot of its column and its clip pad the top, as
// the picture is turned: LED indices worked out from each orientation's
// meaning (11 is the bottom-left pad, 81 the top-left, 18 the bottom-right).
TEST (ButtonMap, TheArmAndClipPadsOfEachStripFollowTheOrientation)
{
    const struct
    {
        int orientation;
        const char* what;
        int armOfStrip0, armStep; // LED of strip 0's arm pad, and from one strip to the next
        int clipOfStrip0, clipStep;
    } cases[] = {
        {0, "bottom to top: strips left to right, arm at the bottom", 11, 1, 81, 1},
        {1, "top to bottom: strips right to left, arm at the top", 88, -1, 18, -1},
        {2, "left to right: strips top to bottom, arm at the left", 81, -10, 88, -10},
        {3, "right to left: strips bottom to top, arm at the right", 18, 10, 11, 10},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        for (int strip = 0; strip < 8; ++strip)
        {
            EXPECT_EQ (buttonAction (c.armOfStrip0 + strip * c.armStep, true, c.orientation), (ButtonPress {ButtonAction::recordReady, strip}));
            EXPECT_EQ (buttonAction (c.clipOfStrip0 + strip * c.clipStep, true, c.orientation), (ButtonPress {ButtonAction::clearClip, strip}));
            EXPECT_EQ (buttonAction (c.armOfStrip0 + strip * c.armStep, false, c.orientation), ButtonPress {}) << "pads do nothing in Audio mode";
        }
    }
}

// The Mackie Control's buttons are notes on channel 1, note-on 7F pressed and
// note-on 00 released: REC/RDY 00-07, BANK 2E 2F, CHANNEL 30 31.
TEST (DawButtons, MackieControlButtonsAreNotesOnChannelOne)
{
    using A = ButtonAction;
    const struct
    {
        A action;
        int strip;
        int note; // -1: none
    } cases[] = {
        {A::bankLeft, -1, 0x2E},
        {A::bankRight, -1, 0x2F},
        {A::channelLeft, -1, 0x30},
        {A::channelRight, -1, 0x31},
        {A::recordReady, 0, 0x00},
        {A::recordReady, 7, 0x07},
        {A::recordReady, 8, -1},
        {A::recordReady, -1, -1},
        {A::clearClip, 3, -1},
        {A::nextStyle, -1, -1},
        {A::switchMode, -1, -1},
    };

    for (const auto& c : cases)
    {
        for (const bool pressed : {true, false})
        {
            const auto m = hostMessagesFor (DawProtocol::mackieControl, c.action, c.strip, pressed);

            if (c.note < 0)
            {
                EXPECT_EQ (m.size, 0) << (int) c.action << " " << c.strip;
                continue;
            }

            ASSERT_EQ (m.size, 3) << (int) c.action;
            EXPECT_EQ (m.bytes[0], 0x90);
            EXPECT_EQ (m.bytes[1], c.note);
            EXPECT_EQ (m.bytes[2], pressed ? 0x7F : 0x00);
        }
    }
}
