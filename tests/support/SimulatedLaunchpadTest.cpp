// The Launchpad stand-in against its programmer's reference: what it takes,
// what it ignores, and what a power cycle leaves.
#include "SimulatedLaunchpad.h"

#include <gtest/gtest.h>

using sim::Launchpad;
using Colour = Launchpad::Colour;

namespace
{
juce::MidiMessage bytes (std::vector<int> values)
{
    std::vector<juce::uint8> data (values.begin(), values.end());
    return juce::MidiMessage (data.data(), (int) data.size());
}

/** F0 00 20 29 02 0D, the body, F7. */
juce::MidiMessage sysex (std::vector<int> body)
{
    std::vector<int> all {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D};
    all.insert (all.end(), body.begin(), body.end());
    all.push_back (0xF7);
    return bytes (all);
}

const auto programmer = sysex ({0x0E, 0x01});
const auto live = sysex ({0x0E, 0x00});

Colour rgb (int r, int g, int b)
{
    Colour c;
    c.red = r;
    c.green = g;
    c.blue = b;
    return c;
}

Colour palette (Colour::Kind kind, int a, int b = 0)
{
    Colour c;
    c.kind = kind;
    c.palette = a;
    c.paletteB = b;
    return c;
}
} // namespace

TEST (SimulatedLaunchpad, StartsInLiveModeWhereLightingShowsNothing)
{
    Launchpad lp;
    lp.receive (sysex ({0x03, 0x03, 11, 127, 0, 0}));
    EXPECT_EQ (lp.mode(), Launchpad::Mode::live);
    EXPECT_TRUE (lp.led (11).isDark());
    EXPECT_EQ (lp.ignoredInLiveCount(), 1);
    EXPECT_EQ (lp.unparsedCount(), 0);

    lp.receive (programmer);
    EXPECT_TRUE (lp.allLedsDark()) << "lighting sent in Live mode was never stored";
}

TEST (SimulatedLaunchpad, TakesAllFourLightingTypesWithTheirByteCounts)
{
    Launchpad lp;
    lp.receive (programmer);
    lp.receive (sysex ({0x03,
                        0x00, 11, 5,          // static: palette index
                        0x01, 12, 5, 9,       // flashing: two palette indices
                        0x02, 13, 45,         // pulsing: palette index
                        0x03, 99, 127, 0, 16, // RGB, on the logo
                        0x03, 19, 1, 2, 3})); // RGB, a right-hand button

    EXPECT_EQ (lp.unparsedCount(), 0);
    EXPECT_EQ (lp.lastLightingEntryCount(), 5);
    EXPECT_EQ (lp.led (11), palette (Colour::Kind::palette, 5));
    EXPECT_EQ (lp.led (12), palette (Colour::Kind::flashing, 5, 9));
    EXPECT_EQ (lp.led (13), palette (Colour::Kind::pulsing, 45));
    EXPECT_EQ (lp.led (99), rgb (127, 0, 16));
    EXPECT_EQ (lp.led (19), rgb (1, 2, 3));
    EXPECT_EQ (lp.pad (7, 0), palette (Colour::Kind::palette, 5)) << "LED 11 is the bottom-left pad";
}

TEST (SimulatedLaunchpad, EightyOneEntriesAtMost)
{
    std::vector<int> body {0x03};

    for (int i = 0; i < 82; ++i)
        body.insert (body.end(), {0x03, 11 + (i % 8), 1, 1, 1});

    Launchpad lp;
    lp.receive (programmer);
    lp.receive (sysex (body));
    EXPECT_EQ (lp.unparsedCount(), 1);
    EXPECT_TRUE (lp.allLedsDark());

    body.resize (body.size() - 5);
    lp.receive (sysex (body));
    EXPECT_EQ (lp.unparsedCount(), 1);
    EXPECT_EQ (lp.lastLightingEntryCount(), 81);
}

TEST (SimulatedLaunchpad, MessagesItCannotTakeAreIgnoredWholeAndCounted)
{
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
    };

    const Case cases[] = {
        {"another maker's header", bytes ({0xF0, 0x00, 0x20, 0x2A, 0x02, 0x0D, 0x03, 0x03, 11, 1, 1, 1, 0xF7})},
        {"another device", bytes ({0xF0, 0x00, 0x20, 0x29, 0x02, 0x0C, 0x03, 0x03, 11, 1, 1, 1, 0xF7})},
        {"an unknown lighting type", sysex ({0x03, 0x04, 11, 1})},
        {"an RGB entry one byte short", sysex ({0x03, 0x03, 11, 1, 1})},
        {"a good entry then a bad LED index", sysex ({0x03, 0x03, 11, 1, 1, 1, 0x03, 10, 1, 1, 1})},
        {"LED index 0", sysex ({0x03, 0x00, 0, 5})},
        {"a status byte inside the SysEx", sysex ({0x03, 0x03, 11, 0x80, 1, 1})},
        {"no colour entries", sysex ({0x03})},
        {"an unknown command", sysex ({0x7E, 0x01})},
        {"a mode byte out of range", sysex ({0x0E, 0x02})},
        {"a note", bytes ({0x90, 11, 127})},
    };

    for (const auto& c : cases)
    {
        Launchpad lp;
        lp.receive (programmer);
        lp.receive (c.message);
        EXPECT_EQ (lp.unparsedCount(), 1) << c.what;
        EXPECT_TRUE (lp.allLedsDark()) << c.what;
        EXPECT_EQ (lp.mode(), Launchpad::Mode::programmer) << c.what;
    }
}

TEST (SimulatedLaunchpad, ProgrammerModeStartsDarkEveryTime)
{
    Launchpad lp;
    lp.receive (programmer);
    lp.receive (sysex ({0x03, 0x03, 55, 1, 2, 3}));
    ASSERT_FALSE (lp.allLedsDark());

    lp.receive (programmer);
    EXPECT_TRUE (lp.allLedsDark());

    lp.receive (sysex ({0x03, 0x03, 55, 1, 2, 3}));
    lp.receive (live);
    EXPECT_TRUE (lp.allLedsDark()) << "Live mode shows the device's own view";
    lp.receive (programmer);
    EXPECT_TRUE (lp.allLedsDark());
}

TEST (SimulatedLaunchpad, PowerCycleComesBackInLiveModeWithNothingOfOurs)
{
    Launchpad lp;
    lp.receive (programmer);
    lp.receive (sysex ({0x03, 0x03, 81, 127, 0, 0}));
    ASSERT_TRUE (lp.showsOurPicture());

    lp.powerOn();
    EXPECT_EQ (lp.mode(), Launchpad::Mode::live);
    EXPECT_FALSE (lp.showsOurPicture());
    lp.receive (programmer);
    EXPECT_TRUE (lp.allLedsDark());
}
