#include "grid/MeterColumn.h"
#include "processor/LevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ledra;

TEST (MeterColumn, UnlitRows)
{
    struct Case
    {
        float fraction;
        int unlit;
    };

    for (const auto& c : {Case {0.0f, 8}, Case {-1.0f, 8}, Case {0.001f, 7}, Case {0.125f, 7},
                          Case {0.126f, 6}, Case {0.5f, 4}, Case {0.99f, 0}, Case {1.0f, 0},
                          Case {5.0f, 0}, Case {std::numeric_limits<float>::quiet_NaN(), 8}})
        EXPECT_EQ (unlitRows (c.fraction), c.unlit) << c.fraction;
}

TEST (MeterColumn, PlaceColumnFollowsTheOrientationTable)
{
    // Column codes 1..8 make every pad's destination visible.
    const MeterColumn column {1, 2, 3, 4, 5, 6, 7, 8};

    struct Case
    {
        int orientation, position;
        int pad; // column index
        int row, col;
    };

    for (const auto& c : {Case {0, 2, 0, 0, 2}, Case {0, 2, 7, 7, 2},
                          Case {1, 2, 0, 7, 5}, Case {1, 2, 7, 0, 5},
                          Case {2, 2, 0, 2, 7}, Case {2, 2, 7, 2, 0},
                          Case {3, 2, 0, 5, 0}, Case {3, 2, 7, 5, 7}})
    {
        PadCode grid[64] {};
        placeColumn (grid, column.data(), c.position, c.orientation);
        EXPECT_EQ (grid[c.row * 8 + c.col], column[(size_t) c.pad])
            << "orientation " << c.orientation << " pad " << c.pad;

        int written = 0;

        for (auto code : grid)
            written += code != 0 ? 1 : 0;

        EXPECT_EQ (written, 8);
    }
}

TEST (MeterColumn, PlaceColumnIgnoresUnknownOrientationsAndPositions)
{
    const MeterColumn column {1, 2, 3, 4, 5, 6, 7, 8};

    for (auto [orientation, position] : {std::pair {4, 0}, {-1, 0}, {0, 8}, {0, -1}})
    {
        PadCode grid[64] {};
        placeColumn (grid, column.data(), position, orientation);

        for (auto code : grid)
            EXPECT_EQ (code, 0);
    }
}

TEST (LevelMeterColumn, LitPadsAtDefaultSensitivity)
{
    LevelMeter meter;
    meter.floorDb = -23.4f; // sensitivity 100
    meter.topDb = 12.0f;

    struct Case
    {
        float level;
        int lit;
    };

    for (const auto& c : {Case {1.0f, 6}, Case {0.2512f, 3}, Case {0.37f, 4}, Case {0.0f, 0},
                          Case {0.0001f, 0}, Case {4.0f, 8}})
    {
        meter.channels[0].level = c.level;
        const auto column = meter.column (0);
        int lit = 0;

        for (int i = 0; i < 8; ++i)
        {
            const bool isLit = column[(size_t) i] != 0;
            lit += isLit ? 1 : 0;

            // dark on top, row colours below
            EXPECT_EQ (column[(size_t) i], i >= 8 - c.lit ? meterRowColours[(size_t) i] : 0) << c.level << " index " << i;
        }

        EXPECT_EQ (lit, c.lit) << c.level;
    }

    meter.channels[1].level = 1.0f;
    EXPECT_EQ (meter.column (2), MeterColumn {});
    EXPECT_EQ (meter.column (-1), MeterColumn {});
}

TEST (LevelMeterColumn, ReleaseCoefficientFallsByAFactorEInItsTime)
{
    const float c = LevelMeter::coefficient (48000.0, 300.0f);
    double envelope = 1.0;

    for (int i = 0; i < 14400; ++i) // 300 ms
        envelope += (0.0 - envelope) * (double) c;

    EXPECT_NEAR (envelope, std::exp (-1.0), 1e-3);

    LevelMeter meter;
    meter.setSampleRate (48000.0);
    EXPECT_EQ (meter.sampleRate.load(), 48000.0);
    EXPECT_FLOAT_EQ (meter.releaseCoeff.load(), LevelMeter::coefficient (48000.0, 80.0f));

    const float before = meter.releaseCoeff.load();
    meter.setSampleRate (0.0);
    EXPECT_EQ (meter.releaseCoeff.load(), before);
}
