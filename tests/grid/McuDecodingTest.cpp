#include "grid/McuMeterState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using ledra::McuMeterState;

namespace
{
void feed (McuMeterState& state, const std::vector<int>& bytes, double now = 5000.0)
{
    const std::vector<std::uint8_t> data (bytes.begin(), bytes.end());
    state.handleMessage (data.data(), (int) data.size(), now);
}
} // namespace

TEST (McuDecoding, ChannelMetersOverloadAndAnyChannel)
{
    auto state = std::make_unique<McuMeterState>();

    feed (*state, {0xD0, 0x35}, 1234.0);
    EXPECT_EQ (state->level[3].load(), 5);
    EXPECT_EQ (state->lastMessageMs.load(), 1234.0);

    feed (*state, {0xD0, 0x3E}, 1300.0);
    EXPECT_TRUE (state->overload[3].load());
    EXPECT_EQ (state->level[3].load(), 5);
    EXPECT_EQ (state->lastMessageMs.load(), 1300.0);

    feed (*state, {0xD0, 0x3F}, 1400.0);
    EXPECT_FALSE (state->overload[3].load());
    EXPECT_EQ (state->lastMessageMs.load(), 1400.0);

    feed (*state, {0xDF, 0x7D}); // strip 7, level 13, on channel 16
    EXPECT_EQ (state->level[7].load(), 13);

    feed (*state, {0xD5, 0x00});
    EXPECT_EQ (state->level[0].load(), 0);
}

TEST (McuDecoding, RecordArmFromNoteOnAndOff)
{
    struct Case
    {
        std::vector<int> bytes;
        bool armed;
    };

    const Case cases[] = {
        {{0x90, 0x02, 0x7F}, true},
        {{0x90, 0x02, 0x01}, true},
        {{0x90, 0x02, 0x00}, false},
        {{0x80, 0x02, 0x40}, false},
        {{0x9F, 0x02, 0x7F}, true}, // any channel
        {{0x90, 0x02}, false},      // velocity missing
    };

    for (const auto& c : cases)
    {
        auto state = std::make_unique<McuMeterState>();
        state->armed[2] = ! c.armed;
        state->level[2] = 9;
        feed (*state, c.bytes, 777.0);

        EXPECT_EQ (state->armed[2].load(), c.armed) << c.bytes[0];
        EXPECT_EQ (state->level[2].load(), 0);
        EXPECT_EQ (state->lastMessageMs.load(), 0.0) << "arm messages are not meter data";
    }
}

TEST (McuDecoding, EverythingElseChangesNothing)
{
    const std::vector<std::vector<int>> others = {
        {0x90, 0x08, 0x7F},                                     // a note outside the arm range
        {0xB0, 0x10, 0x41},                                     // a V-Pot
        {0xE0, 0x00, 0x40},                                     // a fader
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x41, 0xF7}, // display text
        {0xD0},                                                 // truncated meter
        {0x35},                                                 // running status byte alone
        {},
    };

    for (const auto& bytes : others)
    {
        auto state = std::make_unique<McuMeterState>();
        state->level[0] = 4;
        state->armed[0] = true;
        feed (*state, bytes, 99.0);

        EXPECT_EQ (state->level[0].load(), 4);
        EXPECT_TRUE (state->armed[0].load());
        EXPECT_EQ (state->lastMessageMs.load(), 0.0);

        for (int s = 1; s < 8; ++s)
        {
            EXPECT_EQ (state->level[(size_t) s].load(), 0);
            EXPECT_FALSE (state->armed[(size_t) s].load());
            EXPECT_FALSE (state->overload[(size_t) s].load());
        }
    }
}
