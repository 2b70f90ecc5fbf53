#include "grid/McuMeterState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ledra;

using ledra::McuMeterState;

namespace
{
void feed (McuMeterState& state, const std::vector<int>& bytes, double now = 5000.0)
{
    const std::vector<std::uint8_t> data (bytes.begin(), bytes.end());
    state.handleMessage (data.data(), (int) data.size(), now);
}
} // namespace

TEST (McuDecoding, ChannelMetersAndOverloadOnChannelOne)
{
    auto state = std::make_unique<McuMeterState>();

    feed (*state, {0xD0, 0x35}, 1234.0);
    EXPECT_EQ (state->receivedLevel (3), 5);
    EXPECT_EQ (state->receivedAtMs (3), 1234.0);
    EXPECT_EQ (state->lastMessageMs.load(), 1234.0);

    feed (*state, {0xD0, 0x3E}, 1300.0);
    EXPECT_TRUE (state->overload[3].load());
    EXPECT_EQ (state->receivedLevel (3), 5);
    EXPECT_EQ (state->receivedAtMs (3), 1234.0) << "an overload is not a new level";
    EXPECT_EQ (state->lastMessageMs.load(), 1300.0);

    feed (*state, {0xD0, 0x3F}, 1400.0);
    EXPECT_FALSE (state->overload[3].load());
    EXPECT_EQ (state->lastMessageMs.load(), 1400.0);

    feed (*state, {0xD0, 0x7D}, 1500.5); // strip 7 at 0xD, the top level
    EXPECT_EQ (state->receivedLevel (7), 13);
    EXPECT_EQ (state->receivedAtMs (7), 1500.5);

    feed (*state, {0xD0, 0x30});
    EXPECT_EQ (state->receivedLevel (3), 0);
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
        {{0x90, 0x02, 0x01}, true}, // FL flashes an armed strip while recording
        {{0x90, 0x02, 0x00}, false},
        {{0x80, 0x02, 0x40}, false},
        {{0x90, 0x02}, false}, // velocity missing
    };

    for (const auto& c : cases)
    {
        auto state = std::make_unique<McuMeterState>();
        state->armed[2] = ! c.armed;
        feed (*state, {0xD0, 0x29}, 700.0);
        feed (*state, c.bytes, 777.0);

        EXPECT_EQ (state->armed[2].load(), c.armed) << c.bytes[0];
        EXPECT_EQ (state->receivedLevel (2), 0) << "the strip's meter starts again from nothing";
        EXPECT_EQ (state->lastMessageMs.load(), 700.0) << "arm messages are not meter data";
    }
}

// The eight strips' REC/RDY LEDs are notes 00 to 07, one for each strip.
TEST (McuDecoding, EachStripsArmNoteArmsThatStripAlone)
{
    for (int note = 0; note < 8; ++note)
    {
        auto state = std::make_unique<McuMeterState>();
        feed (*state, {0x90, note, 0x7F});

        for (int s = 0; s < 8; ++s)
            EXPECT_EQ (state->armed[(size_t) s].load(), s == note) << "note " << note << ", strip " << s;

        feed (*state, {0x80, note, 0x40});
        EXPECT_FALSE (state->armed[(size_t) note].load()) << "note-off " << note;
    }
}

// Meters or arms on another channel than the surface's, and everything else,
// leave the decoded state as it was (the DAW picture's tests hold the hosts'
// other traffic).
TEST (McuDecoding, EverythingElseChangesNothing)
{
    const std::vector<std::vector<int>> others = {
        {0xD1, 0x35},                                           // a meter on channel 2
        {0xDF, 0x7D},                                           // a meter on channel 16
        {0x91, 0x00, 0x7F},                                     // an arm note on channel 2
        {0x8F, 0x01, 0x40},                                     // a note-off on channel 16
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
        feed (*state, {0xD0, 0x04}, 50.0);
        state->armed[0] = true;
        feed (*state, bytes, 99.0);

        EXPECT_EQ (state->receivedLevel (0), 4);
        EXPECT_EQ (state->receivedAtMs (0), 50.0);
        EXPECT_TRUE (state->armed[0].load());
        EXPECT_EQ (state->lastMessageMs.load(), 50.0);

        for (int s = 1; s < 8; ++s)
        {
            EXPECT_EQ (state->receivedLevel (s), 0);
            EXPECT_FALSE (state->armed[(size_t) s].load());
            EXPECT_FALSE (state->overload[(size_t) s].load());
        }
    }
}

// The surface lowers a received level by itself, counted from its arrival:
// the first division after 300 ms (the manual's "approximately 300 ms per
// meter division"), the other eleven of 100 % (level 12) evenly by 1.8 s.
TEST (McuDecoding, TheReceivedLevelFallsByItself)
{
    const double division = 1500.0 / 11.0;

    struct Case
    {
        int level;
        double afterMs;
        int expected;
    };

    const Case cases[] = {
        {12, 0.0, 12},
        {12, 299.0, 12},
        {12, 301.0, 11},
        {12, 300.0 + division - 1.0, 11},
        {12, 300.0 + division + 1.0, 10},
        {12, 300.0 + 5 * division + 1.0, 6},
        {12, 1799.0, 1},
        {12, 1801.0, 0},
        {13, 1801.0, 1}, // above full scale takes one division more
        {13, 1800.0 + division - 1.0, 1},
        {13, 1800.0 + division + 1.0, 0},
        {3, 300.0 + 2 * division - 1.0, 1},
        {3, 300.0 + 2 * division + 1.0, 0},
        {1, 299.0, 1},
        {1, 301.0, 0},
        {5, 60000.0, 0},
        {5, -20.0, 5}, // a clock read before the message arrived
    };

    for (const auto& c : cases)
    {
        auto state = std::make_unique<McuMeterState>();
        feed (*state, {0xD0, 0x40 | c.level}, 10000.0);
        EXPECT_EQ (state->levelNow (4, 10000.0 + c.afterMs), c.expected) << c.level << " after " << c.afterMs;
        EXPECT_EQ (state->levelNow (3, 10000.0 + c.afterMs), 0);
    }

    auto state = std::make_unique<McuMeterState>();
    EXPECT_EQ (state->levelNow (-1, 0.0), 0);
    EXPECT_EQ (state->levelNow (8, 0.0), 0);
}

TEST (McuDecoding, ForgetClearsEverythingReceived)
{
    auto state = std::make_unique<McuMeterState>();
    feed (*state, {0xD0, 0x5C}, 100.0);
    feed (*state, {0xD0, 0x5E}, 100.0);
    feed (*state, {0x90, 0x06, 0x7F}, 100.0);
    state->displayLevel[5] = 12.0;
    state->lastRenderMs = 100.0;

    state->forget();

    for (int s = 0; s < 8; ++s)
    {
        EXPECT_EQ (state->receivedLevel (s), 0);
        EXPECT_FALSE (state->overload[(size_t) s].load());
        EXPECT_FALSE (state->armed[(size_t) s].load());
        EXPECT_EQ (state->displayLevel[(size_t) s], 0.0);
    }

    EXPECT_EQ (state->lastMessageMs.load(), 0.0);
    EXPECT_EQ (state->lastRenderMs, 0.0);
}
