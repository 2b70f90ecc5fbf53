#include "grid/LedFrame.h"
#include "grid/McuMeterState.h"

#include <gtest/gtest.h>

#include <memory>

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

TEST_F (DawPicture, ArmMessagesAloneAreNotMeterData)
{
    const std::uint8_t arm[] = {0x90, 0x01, 0x7F};
    state->handleMessage (arm, 3, 100.0);
    frame.setPad (0, 0, 0x1F);
    state->renderFrame (frame, 0, 200.0);

    for (auto code : frame.pads)
        EXPECT_EQ (code, 0);

    // With meter data, the armed strip shows its pad, until 3000 ms of silence.
    receive (5, 3, 200.0);
    state->renderFrame (frame, 0, 300.0);
    EXPECT_EQ (pad (7, 1), 0x1F);
    state->renderFrame (frame, 0, 3200.0);
    EXPECT_EQ (pad (7, 1), 0x1F);
    state->renderFrame (frame, 0, 3200.1);
    EXPECT_EQ (pad (7, 1), 0);
}

TEST_F (DawPicture, FallsAt120LevelsPerSecondNeverBelowTheReceivedLevel)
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
    state->renderFrame (frame, 0, now + 1016.0);
    EXPECT_EQ (state->displayLevel[0], 4.0);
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
