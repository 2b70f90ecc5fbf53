#include "grid/ButterflyTrail.h"
#include "processor/LevelMeter.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
constexpr double rate = 48000.0;
constexpr int stepSamples = 4800; // 100 ms

struct Trail : ::testing::Test
{
    Trail()
    {
        meter.floorDb = -23.4f;
        meter.topDb = 12.0f;
    }

    std::array<PadCode, 64> render (bool mono = false, int orientation = 0)
    {
        std::array<PadCode, 64> grid {};
        trail.render (grid.data(), meter.columns(), orientation, mono);
        return grid;
    }

    LevelMeter meter;
    ButterflyTrail trail;
};

int brightnessOfColumn (const std::array<PadCode, 64>& grid, int column)
{
    int brightness = -1;

    for (int row = 0; row < 8; ++row)
    {
        const auto code = grid[(size_t) (row * 8 + column)];

        if (code == 0)
            continue;

        if (brightness >= 0 && padBrightness (code) != brightness)
            return -2; // mixed

        brightness = padBrightness (code);
    }

    return brightness;
}
} // namespace

TEST_F (Trail, SilenceShowsNothing)
{
    for (int i = 0; i < 5; ++i)
        trail.advance (meter.columns(), rate, stepSamples);

    for (auto code : render())
        EXPECT_EQ (code, 0);
}

TEST_F (Trail, FadeFactorsAreSevenThreeAndZero)
{
    EXPECT_EQ (trail.fadeFactor (0), 7);
    EXPECT_EQ (trail.fadeFactor (1), 3);
    EXPECT_EQ (trail.fadeFactor (2), 0);
}

TEST_F (Trail, HistoryMovesOutwardsAtSevenThreeAndTwo)
{
    meter.channels[0].level = 1.0f;    // six pads
    meter.channels[1].level = 0.2512f; // three pads
    trail.advance (meter.columns(), rate, stepSamples - 1);
    EXPECT_EQ (brightnessOfColumn (render(), 2), -1); // no step yet

    trail.advance (meter.columns(), rate, 1);
    meter.channels[0].level = 0.0f;
    meter.channels[1].level = 0.0f;

    struct Expect
    {
        int leftColumn, rightColumn, brightness;
    };

    for (const auto& e : {Expect {2, 5, 7}, Expect {1, 6, 3}, Expect {0, 7, 2}})
    {
        const auto grid = render();
        EXPECT_EQ (brightnessOfColumn (grid, e.leftColumn), e.brightness);
        EXPECT_EQ (brightnessOfColumn (grid, e.rightColumn), e.brightness);

        int leftLit = 0, rightLit = 0;

        for (int row = 0; row < 8; ++row)
        {
            leftLit += grid[(size_t) (row * 8 + e.leftColumn)] != 0 ? 1 : 0;
            rightLit += grid[(size_t) (row * 8 + e.rightColumn)] != 0 ? 1 : 0;
        }

        EXPECT_EQ (leftLit, 6);
        EXPECT_EQ (rightLit, 3);

        // Only this pair of history columns is lit; the live meters are silent.
        for (int column = 0; column < 8; ++column)
        {
            if (column != e.leftColumn && column != e.rightColumn)
            {
                EXPECT_EQ (brightnessOfColumn (grid, column), -1) << column;
            }
        }

        trail.advance (meter.columns(), rate, stepSamples);
    }

    for (auto code : render())
        EXPECT_EQ (code, 0); // dropped after the third step
}

TEST_F (Trail, LiveColumnsInTheMiddleAndMonoMirrorsTheLeftChannel)
{
    meter.channels[0].level = 1.0f;
    meter.channels[1].level = 0.2512f;
    auto grid = render (false);
    EXPECT_EQ (grid[7 * 8 + 3], 0x7F);
    EXPECT_EQ (grid[2 * 8 + 3], 0x3F);
    EXPECT_EQ (grid[4 * 8 + 4], 0);
    EXPECT_EQ (grid[5 * 8 + 4], 0x6F);

    grid = render (true);
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ (grid[(size_t) (row * 8 + 4)], grid[(size_t) (row * 8 + 3)]);
}

TEST_F (Trail, DimmingRule)
{
    struct Case
    {
        PadCode code;
        int factor;
        PadCode expected;
    };

    for (const auto& c : {Case {0x00, 7, 0x00}, Case {0x1F, 7, 0x17}, Case {0x1F, 3, 0x13},
                          Case {0x1F, 0, 0x12}, Case {0x13, 3, 0x12}, // 3*3/15 = 0: floor of 2
                          Case {0x0F, 7, 0x02}, Case {0x70, 7, 0x72}, Case {0x1F, 15, 0x1F},
                          Case {0x1F, 20, 0x1F}})
        EXPECT_EQ (ButterflyTrail::dim (c.code, c.factor), c.expected)
            << std::hex << (int) c.code << " x" << std::dec << c.factor;
}

TEST_F (Trail, ResetForgetsTheHistory)
{
    meter.channels[0].level = 1.0f;
    trail.advance (meter.columns(), rate, stepSamples);
    trail.reset();
    meter.channels[0].level = 0.0f;

    for (auto code : render())
        EXPECT_EQ (code, 0);

    EXPECT_EQ (trail.sampleCounter, 0.0);
    trail.advance (meter.columns(), 0.0, stepSamples);
    trail.advance (meter.columns(), rate, 0);
    EXPECT_EQ (trail.sampleCounter, 0.0);
}

TEST_F (Trail, OrientationTurnsTheWholePicture)
{
    meter.channels[0].level = 1.0f;
    meter.channels[1].level = 1.0f;
    trail.advance (meter.columns(), rate, stepSamples);
    meter.channels[0].level = 0.0f;
    meter.channels[1].level = 0.0f;

    const auto upright = render (false, 0);
    const auto turned = render (false, 1); // 180 degrees

    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ (turned[(size_t) ((7 - row) * 8 + (7 - column))], upright[(size_t) (row * 8 + column)]);
}
