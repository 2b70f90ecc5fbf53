#include "grid/PeakHold.h"

#include <gtest/gtest.h>

using namespace ledra;

// A column's held height over time, as the meter's height changes: the
// highest pad stays 1.5 s after the level fell below it, a new peak (or the
// level back at the held pad) starts the wait again, then it falls with the
// meter.
TEST (PeakHold, HeldOneAndAHalfSecondsAfterTheFallThenWithTheMeter)
{
    struct Step
    {
        double atMs;
        int lit;
        int held;
    };

    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };

    const Case cases[] = {
        {"a peak, then a lower level", {{0, 6, 6}, {100, 2, 6}, {1599, 2, 6}, {1600, 2, 2}, {1700, 1, 2}, {3200, 1, 1}}},
        {"a new peak while holding", {{0, 5, 5}, {100, 1, 5}, {1000, 7, 7}, {1100, 1, 7}, {2599, 1, 7}, {2600, 1, 1}}},
        {"the level back at the held pad", {{0, 4, 4}, {100, 2, 4}, {1000, 4, 4}, {1100, 2, 4}, {2599, 3, 4}, {2600, 3, 3}}},
        {"a level rising never waits", {{0, 1, 1}, {10, 3, 3}, {20, 8, 8}}},
        {"silence holds nothing", {{0, 0, 0}, {5000, 0, 0}}},
        {"a clock that steps back waits anew", {{1000, 6, 6}, {1100, 2, 6}, {500, 2, 6}, {1999, 2, 6}, {2000, 2, 2}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PeakHold hold;

        for (const auto& step : c.steps)
        {
            hold.follow (3, step.lit, step.atMs);
            EXPECT_EQ (hold.heldRows (3), step.held) << "at " << step.atMs << " ms";
            EXPECT_EQ (hold.heldRows (2), 0) << "columns are held apart";
        }
    }
}

TEST (PeakHold, TheHeldPadLightsInItsRowsColourAndNeverCoversALitPad)
{
    PeakHold hold;
    hold.follow (0, 6, 0.0);
    hold.follow (0, 2, 10.0);

    MeterColumn meter {};
    meter[6] = meterRowColours[6];
    meter[7] = meterRowColours[7];
    hold.apply (0, meter);

    for (size_t row = 0; row < 8; ++row)
    {
        if (row == 2)
        {
            EXPECT_EQ (meter[row], meterRowColours[row]) << "the sixth pad from the bottom, as the meter lights it";
        }
        else if (row < 6)
        {
            EXPECT_EQ (meter[row], 0) << row;
        }
    }

    // The clip pad at the top is the strip's own: a held top pad leaves it.
    MeterColumn clipped {};
    clipped[0] = 0x1F;
    clipped[7] = meterRowColours[7];
    hold.follow (1, 8, 0.0);
    hold.follow (1, 1, 10.0);
    hold.apply (1, clipped);
    EXPECT_EQ (clipped[0], 0x1F);

    // Nothing held, nothing drawn; out of range columns are left alone.
    MeterColumn dark {};
    hold.apply (4, dark);
    hold.apply (-1, dark);
    hold.apply (8, dark);
    EXPECT_EQ (dark, MeterColumn {});

    hold.reset();
    EXPECT_EQ (hold.heldRows (0), 0);
}
