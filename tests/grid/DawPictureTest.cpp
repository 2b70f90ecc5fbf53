#include "grid/LedFrame.h"
#include "grid/McuMeterState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace ledra;

namespace
{
struct DawPicture : ::testing::Test
{
    DawPicture() { frame.rateLimited = false; }

    /** Receives a level for a strip at a time. */
    void receive (int strip, int level, double at)
    {
        const std::uint8_t bytes[] = {0xD0, (std::uint8_t) ((strip << 4) | level)};
        state->handleMessage (bytes, 2, at);
    }

    void receiveBytes (const std::vector<std::uint8_t>& bytes, double at)
    {
        state->handleMessage (bytes.data(), (int) bytes.size(), at);
    }

    /** A level received ms ago, as the Mackie Control lowers it: the first
        division after 300 ms, the other eleven of 100 % evenly by 1.8 s. */
    static int fallenLevel (int level, double ms)
    {
        if (ms < 300.0)
            return level;

        return std::max (0, level - 1 - (int) std::floor ((ms - 300.0) / (1500.0 / 11.0)));
    }

    /** The column a strip shows at a level, drawn by a state of its own. */
    static MeterColumn columnAtLevel (int level)
    {
        auto reference = std::make_unique<McuMeterState>();
        reference->displayLevel[0] = level;
        return reference->stripColumn (0);
    }

    MeterColumn shownColumn (int strip) const
    {
        MeterColumn column {};

        for (int row = 0; row < 8; ++row)
            column[(size_t) row] = pad (row, strip);

        return column;
    }

    PadCode pad (int row, int column) const { return frame.pads[(size_t) (row * 8 + column)]; }

    int litInColumn (int column) const
    {
        int lit = 0;

        for (int row = 0; row < 8; ++row)
            lit += pad (row, column) != 0 ? 1 : 0;

        return lit;
    }

    std::unique_ptr<McuMeterState> state = std::make_unique<McuMeterState>();
    LedFrame frame;
};
} // namespace

TEST_F (DawPicture, FullLevelLightsTheWholeColumnAtFullBrightness)
{
    receive (0, 13, 990.0);
    state->renderFrame (frame, 0, 1000.0);

    for (int row = 0; row < 8; ++row)
        EXPECT_EQ (pad (row, 0), meterRowColours[(size_t) row]) << row;

    for (int column = 1; column < 8; ++column)
        EXPECT_EQ (litInColumn (column), 0);
}

TEST_F (DawPicture, LevelTable)
{
    struct Row
    {
        int level, topIndex, brightness;
    };

    const Row table[] = {{0, 8, 0}, {1, 7, 15}, {2, 6, 15}, {3, 5, 15}, {4, 4, 15}, {5, 3, 8}, {6, 3, 15}, {7, 2, 8}, {8, 2, 11}, {9, 2, 15}, {10, 1, 8}, {11, 1, 15}, {12, 0, 8}, {13, 0, 15}};

    for (const auto& r : table)
    {
        state->displayLevel[0] = r.level;
        const auto column = state->stripColumn (0);

        for (int i = 0; i < 8; ++i)
        {
            PadCode expected = 0;

            if (i == r.topIndex)
                expected = makePadCode (padColourIndex (meterRowColours[(size_t) i]), r.brightness);
            else if (i > r.topIndex)
                expected = meterRowColours[(size_t) i];

            EXPECT_EQ (column[(size_t) i], expected) << "level " << r.level << " index " << i;
        }
    }
}

TEST_F (DawPicture, DisplayedLevelRoundsHalfUp)
{
    state->displayLevel[0] = 0.49;
    EXPECT_EQ (state->stripColumn (0)[7], 0);
    state->displayLevel[0] = 0.5;
    EXPECT_EQ (state->stripColumn (0)[7], 0x7F);
    state->displayLevel[0] = 7.5;
    EXPECT_EQ (state->stripColumn (0)[2], 0x3B); // level 8
    state->displayLevel[0] = 40.0;
    EXPECT_EQ (state->stripColumn (0)[0], 0x1F); // capped at 13
}

TEST_F (DawPicture, PartialTopPadAndClipIndicator)
{
    state->displayLevel[0] = 8.0;
    auto column = state->stripColumn (0);
    EXPECT_EQ (column[2], 0x3B);
    EXPECT_EQ (column[1], 0);
    EXPECT_EQ (column[0], 0);

    state->overload[0] = true;
    column = state->stripColumn (0);
    EXPECT_EQ (column[0], 0x1F);
    EXPECT_EQ (column[1], 0);
    EXPECT_EQ (column[2], 0x3B);

    state->displayLevel[0] = 12.0; // the clip pad replaces the partial top pad
    EXPECT_EQ (state->stripColumn (0)[0], 0x1F);

    state->displayLevel[0] = 0.0; // no clip pad without a level
    EXPECT_EQ (state->stripColumn (0)[0], 0);
}

TEST_F (DawPicture, ArmedStripShowsOnlyItsBottomPadRed)
{
    state->displayLevel[2] = 13.0;
    state->overload[2] = true;
    state->armed[2] = true;
    const auto column = state->stripColumn (2);
    EXPECT_EQ (column, (MeterColumn {0, 0, 0, 0, 0, 0, 0, 0x1F}));
}

// Live sends no meters for a silent strip and Cakewalk none in a silent
// project, but both send arms: the arm pads show without meters.
TEST_F (DawPicture, ArmPadsShowWhileTheHostSendsNoMeters)
{
    const std::uint8_t arm[] = {0x90, 0x01, 0x7F};
    state->handleMessage (arm, 3, 100.0);
    frame.setPad (0, 0, 0x1F);
    state->renderFrame (frame, 0, 200.0);
    EXPECT_EQ (state->lastMessageMs.load(), 0.0) << "arm messages are not meter data";

    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (frame.pads[(size_t) i], i == 7 * 8 + 1 ? 0x1F : 0) << i;

    // Meters come and go again: after 3000 ms of silence the meters are
    // blank, the arm pad stays.
    receive (5, 3, 200.0);
    state->renderFrame (frame, 0, 300.0);
    EXPECT_EQ (pad (7, 1), 0x1F);
    EXPECT_EQ (litInColumn (5), 3);
    state->renderFrame (frame, 0, 3200.1);
    EXPECT_EQ (litInColumn (5), 0);
    EXPECT_EQ (pad (7, 1), 0x1F);
    state->renderFrame (frame, 0, 60000.0);
    EXPECT_EQ (pad (7, 1), 0x1F);
    EXPECT_EQ (litInColumn (1), 1);

    const std::uint8_t disarm[] = {0x90, 0x01, 0x00};
    state->handleMessage (disarm, 3, 60001.0);
    state->renderFrame (frame, 0, 60008.0);

    for (auto code : frame.pads)
        EXPECT_EQ (code, 0);
}

TEST_F (DawPicture, AHostsJumpDownFallsAt120LevelsPerSecond)
{
    receive (0, 13, 1000.0);
    state->renderFrame (frame, 0, 1000.0);
    EXPECT_EQ (state->displayLevel[0], 13.0);

    receive (0, 0, 1000.0);
    double now = 1000.0;
    double darkAt = 0.0;

    while (now < 1200.0)
    {
        now += 8.0;
        receive (0, 0, now);
        state->renderFrame (frame, 0, now);

        if (darkAt == 0.0 && litInColumn (0) == 0)
            darkAt = now;
    }

    EXPECT_NEAR (darkAt - 1000.0, 108.0, 8.0); // 12.5 levels at 120 per second, in 8 ms ticks
    EXPECT_EQ (state->displayLevel[0], 0.0);

    receive (0, 6, now);
    state->renderFrame (frame, 0, now + 8.0);
    EXPECT_EQ (state->displayLevel[0], 6.0); // jumps up at once
    receive (0, 4, now + 8.0);
    state->renderFrame (frame, 0, now + 16.0);
    EXPECT_NEAR (state->displayLevel[0], 6.0 - 0.96, 1e-9);
    state->renderFrame (frame, 0, now + 100.0);
    EXPECT_EQ (state->displayLevel[0], 4.0) << "never below the level the surface shows by itself";
}

// Hosts that look at their meters at least every 100 ms (REAPER 15 Hz, FL
// 48 ms, Cakewalk 75 ms, Live and Ardour 100 ms; Ardour's arrive 85 or 107 ms
// apart on a JACK server with 21.3 ms periods) send a steady level again
// before the surface lowers it, even one message 150 ms late: the picture
// does not flicker.
TEST_F (DawPicture, ASteadyHostShowsASteadyPicture)
{
    const std::vector<std::vector<double>> hosts = {{48.0}, {1000.0 / 15.0}, {75.0}, {100.0}, {85.3, 106.7}, {128.0}, {100.0, 100.0, 250.0}};

    for (const auto& intervals : hosts)
    {
        for (int level : {1, 4, 6, 9, 12, 13})
        {
            SCOPED_TRACE (::testing::Message() << "intervals " << ::testing::PrintToString (intervals) << " ms, level " << level);
            state = std::make_unique<McuMeterState>();
            frame.clear();
            double nextMessage = 1000.0;
            size_t n = 0;
            std::array<PadCode, gridCells> first {};
            int changes = 0;

            for (double now = 1000.0; now < 4000.0; now += 8.0)
            {
                while (nextMessage <= now)
                {
                    receive (0, level, nextMessage);
                    nextMessage += intervals[n++ % intervals.size()];
                }

                state->renderFrame (frame, 0, now);

                if (now == 1000.0)
                    first = frame.pads;
                else if (frame.pads != first)
                    ++changes;
            }

            EXPECT_EQ (shownColumn (0), columnAtLevel (level));
            EXPECT_EQ (changes, 0);
        }
    }
}

// A host that sends a peak and then nothing (REAPER after its last level):
// the surface lowers it by itself, 100 % to dark in 1.8 s.
TEST_F (DawPicture, APeakFallsByItselfAsTheMackieControlDoes)
{
    struct Case
    {
        int level;
        double darkAfterMs;
    };

    for (const auto& c : {Case {12, 1800.0}, Case {13, 1800.0 + 1500.0 / 11.0}, Case {6, 300.0 + 5 * 1500.0 / 11.0}, Case {1, 300.0}})
    {
        SCOPED_TRACE (c.level);
        state = std::make_unique<McuMeterState>();
        receive (2, c.level, 1000.0);
        double darkAt = 0.0;

        for (double now = 1000.0; now < 3990.0; now += 8.0)
        {
            state->renderFrame (frame, 0, now);
            const double t = now - 1000.0;

            // Except in the frame where the display's own fall is halfway
            // down a division, the strip shows the level as the rule has it.
            if (fallenLevel (c.level, t - 9.0) == fallenLevel (c.level, t))
            {
                EXPECT_EQ (shownColumn (2), columnAtLevel (fallenLevel (c.level, t))) << t;
            }

            // REAPER sends nothing while its model of the surface, falling
            // 70 dB (13 levels) in 1.4 s, is above its reading: the surface
            // never shows less than that model.
            const int reaperModel = (int) std::floor (c.level - 13.0 * t / 1400.0);
            EXPECT_GE ((int) (state->displayLevel[2] + 0.5), reaperModel) << t;

            if (darkAt == 0.0 && litInColumn (2) == 0)
                darkAt = now;
        }

        // within a tick and the display's own fall of one level (8.3 ms)
        EXPECT_GE (darkAt - 1000.0, c.darkAfterMs);
        EXPECT_LE (darkAt - 1000.0, c.darkAfterMs + 17.0);
    }
}

TEST_F (DawPicture, EveryNewLevelRestartsTheFall)
{
    receive (0, 12, 1000.0);
    state->renderFrame (frame, 0, 1000.0);
    state->renderFrame (frame, 0, 1696.0);
    EXPECT_EQ (shownColumn (0), columnAtLevel (fallenLevel (12, 696.0)));

    receive (0, 10, 1700.0);
    state->renderFrame (frame, 0, 1704.0);
    EXPECT_EQ (shownColumn (0), columnAtLevel (10));
    state->renderFrame (frame, 0, 1996.0);
    EXPECT_EQ (shownColumn (0), columnAtLevel (10));
    state->renderFrame (frame, 0, 2012.0);
    EXPECT_EQ (shownColumn (0), columnAtLevel (9));

    // A lower level: the display falls to it, then it falls by itself.
    receive (0, 3, 2100.0);
    state->renderFrame (frame, 0, 2148.0);
    EXPECT_EQ (shownColumn (0), columnAtLevel (3));
    state->renderFrame (frame, 0, 2536.0);
    EXPECT_EQ (shownColumn (0), columnAtLevel (fallenLevel (3, 436.0)));
    state->renderFrame (frame, 0, 2680.0);
    EXPECT_EQ (litInColumn (0), 0);
}

// What hosts send besides meters and arms, and meters or arms on another
// channel, leave the picture as it is; so does a meter mode 0 while the
// strip's levels keep coming (Ardour sends it whenever the transport stops).
TEST_F (DawPicture, TheHostsOtherTrafficLeavesThePictureAsItIs)
{
    const std::vector<std::vector<std::uint8_t>> traffic = {
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x20, 0x00, 0x00, 0xF7},             // strip 0's meter mode 0
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x20, 0x03, 0x07, 0xF7},             // strip 3's meter mode 7
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x21, 0x00, 0xF7},                   // horizontal LCD meters
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x21, 0x01, 0xF7},                   // vertical LCD meters
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x54, 0x72, 0x6B, 0xF7}, // LCD text
        {0xF0, 0x00, 0x00, 0x67, 0x15, 0x13, 0x00, 0x20, 0x20, 0xF7},       // Ardour's second LCD
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x0C, 0x01, 0xF7},                   // touchless faders
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7},                         // the device query
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x13, 0x00, 0xF7},                   // the version request
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x1A, 0x00, 0xF7},                   // the serial request
        {0xB0, 0x40, 0x35},                                                 // a timecode digit
        {0xB0, 0x4A, 0x31},                                                 // an assignment digit
        {0xB0, 0x30, 0x16},                                                 // a V-Pot ring
        {0x90, 0x5E, 0x7F},                                                 // the play LED
        {0x90, 0x10, 0x7F},                                                 // a mute LED
        {0x90, 0x18, 0x00},                                                 // a select LED
        {0xE0, 0x00, 0x60},                                                 // a fader
        {0xE8, 0x7F, 0x7F},                                                 // the master fader
        {0xD1, 0x0D},                                                       // a meter on channel 2
        {0xDF, 0x3D},                                                       // a meter on channel 16
        {0x92, 0x00, 0x7F},                                                 // an arm note on channel 3
        {0x81, 0x02, 0x00},                                                 // a disarm on channel 2
    };

    for (const auto& bytes : traffic)
    {
        SCOPED_TRACE (::testing::PrintToString (bytes));
        state = std::make_unique<McuMeterState>();
        frame.clear();
        const std::uint8_t arm[] = {0x90, 0x02, 0x7F};
        state->handleMessage (arm, 3, 990.0);
        receive (3, 14, 990.0); // overload on
        receive (0, 9, 1000.0);
        receive (3, 12, 1000.0);
        state->renderFrame (frame, 0, 1000.0);
        const auto before = frame.pads;
        EXPECT_EQ (litInColumn (0), 6);
        EXPECT_EQ (pad (7, 2), 0x1F);
        EXPECT_EQ (pad (0, 3), 0x1F);

        receiveBytes (bytes, 1010.0);
        state->renderFrame (frame, 0, 1016.0);
        EXPECT_EQ (frame.pads, before);

        // the host's next levels
        receive (0, 9, 1100.0);
        receive (3, 12, 1100.0);
        state->renderFrame (frame, 0, 1200.0);
        EXPECT_EQ (frame.pads, before);
    }
}

TEST_F (DawPicture, SilenceBlanksButKeepsTheDisplayedLevels)
{
    receive (3, 10, 1000.0);
    state->renderFrame (frame, 0, 1000.0);
    EXPECT_EQ (litInColumn (3), 7);

    state->renderFrame (frame, 0, 4000.5);
    EXPECT_EQ (litInColumn (3), 0);
    EXPECT_EQ (state->displayLevel[3], 10.0);
    EXPECT_EQ (state->lastRenderMs, 1000.0);
    EXPECT_EQ (state->stripColumn (3)[1], 0x28); // what the preview still shows
    EXPECT_EQ (state->drawnColumns()[3], state->stripColumn (3));

    // The first fresh render after the silence uses the whole gap: straight down.
    receive (3, 2, 9000.0);
    state->renderFrame (frame, 0, 9000.0);
    EXPECT_EQ (state->displayLevel[3], 2.0);
}

TEST_F (DawPicture, OrientationsTurnTheStrips)
{
    receive (0, 13, 1000.0);
    receive (7, 1, 1000.0);

    state->renderFrame (frame, 1, 1000.0); // top to bottom
    EXPECT_EQ (pad (7, 7), 0x1F);          // strip 0's red top pad
    EXPECT_EQ (pad (0, 7), 0x7F);
    EXPECT_EQ (pad (0, 0), 0x7F); // strip 7's one pad
    EXPECT_EQ (litInColumn (0), 1);

    frame.clear();
    state->renderFrame (frame, 2, 1000.0); // left to right: strip 0 along row 0
    EXPECT_EQ (pad (0, 0), 0x7F);
    EXPECT_EQ (pad (0, 7), 0x1F);
    EXPECT_EQ (pad (7, 0), 0x7F);

    frame.clear();
    state->renderFrame (frame, 3, 1000.0); // right to left: strip 0 along row 7
    EXPECT_EQ (pad (7, 0), 0x1F);
    EXPECT_EQ (pad (7, 7), 0x7F);
    EXPECT_EQ (pad (0, 7), 0x7F);
}

// The highest pad a strip reached stays lit 1.5 s after the meter fell below
// it, then goes with the meter; an armed strip shows its arm alone.
TEST_F (DawPicture, PeakHoldKeepsTheTopPadForOneAndAHalfSeconds)
{
    PeakHold hold;
    receive (2, 12, 1000.0); // all eight pads
    receive (5, 12, 1000.0);
    state->armed[5] = true;
    state->renderFrame (frame, 0, 1000.0, &hold);
    ASSERT_EQ (litInColumn (2), 8);
    const auto topPadLit = columnAtLevel (McuMeterState::maxLevel)[0]; // the top row's colour, fully lit

    // The host says the level dropped: the meter falls, the top pad stays.
    receive (2, 3, 1100.0);
    receive (5, 3, 1100.0);
    double t = 1100.0;
    double fellAt = 0.0;

    for (; t <= 1100.0 + 400.0; t += 16.0)
    {
        state->renderFrame (frame, 0, t, &hold);

        if (fellAt == 0.0 && state->stripLitRows (2) < 8)
            fellAt = t;
    }

    ASSERT_GT (fellAt, 0.0);
    EXPECT_LT (state->stripLitRows (2), 4);
    EXPECT_EQ (pad (0, 2), topPadLit) << "held in the row's own colour";
    EXPECT_EQ (pad (1, 2), 0);
    EXPECT_EQ (litInColumn (5), 1) << "an armed strip shows its arm alone";

    // Until 1.5 s after the fall, then gone with the meter.
    receive (2, 3, fellAt + 1400.0); // the host keeps sending its level
    state->renderFrame (frame, 0, fellAt + 1499.0, &hold);
    EXPECT_EQ (pad (0, 2), topPadLit);
    state->renderFrame (frame, 0, fellAt + 1500.0, &hold);
    EXPECT_EQ (pad (0, 2), 0);
    EXPECT_EQ (litInColumn (2), state->stripLitRows (2));
    EXPECT_EQ (state->drawnColumns()[2][0], 0);

    // Without a hold nothing is held.
    receive (2, 12, 5000.0);
    state->renderFrame (frame, 0, 5000.0);
    receive (2, 3, 5100.0);
    state->renderFrame (frame, 0, 5400.0);
    EXPECT_EQ (pad (0, 2), 0);
}
