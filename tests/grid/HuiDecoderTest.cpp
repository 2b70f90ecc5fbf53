// What a HUI host (Pro Tools) sends, as the protocol notes give it, decoded
// into the DAW meter state the Mackie Control fills too.
#include "grid/HuiDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ledra;

namespace
{
using Bytes = std::vector<int>;

HuiDecoder::Result feed (HuiDecoder& decoder, McuMeterState& state, const Bytes& bytes, double now = 5000.0)
{
    const std::vector<std::uint8_t> data (bytes.begin(), bytes.end());
    return decoder.take (state, data.data(), (int) data.size(), now);
}

/** Nothing of any strip shown: no level, clip or arm. */
void expectNothingShown (const McuMeterState& state, const char* after)
{
    for (int s = 0; s < McuMeterState::strips; ++s)
    {
        EXPECT_EQ (state.receivedLevel (s), 0) << after << ", strip " << s;
        EXPECT_FALSE (state.overload[(size_t) s].load()) << after << ", strip " << s;
        EXPECT_FALSE (state.armed[(size_t) s].load()) << after << ", strip " << s;
    }

    EXPECT_EQ (state.lastMessageMs.load(), 0.0) << after;
}
} // namespace

// HUI's meter segments and the Mackie Control's are the same twelve:
// -60, -50, -40, -30, -20, -14, -10, -8, -6, -4, -2 and 0 dBFS, so a HUI level
// stands at the Mackie Control level of the same dBFS. A strip shows the
// louder of its two sides; C, the clip, lights the clip pad.
TEST (HuiDecoder, MetersShowTheLouderSideAtTheSameDbfsAsMackieControl)
{
    // dBFS of HUI's segment n (1-C) and of the Mackie Control's level n.
    const double huiSegmentDb[] = {-60, -50, -40, -30, -20, -14, -10, -8, -6, -4, -2, 0};
    const double mackieSegmentDb[] = {-60, -50, -40, -30, -20, -14, -10, -8, -6, -4, -2, 0};

    for (int level = 1; level <= 12; ++level)
    {
        int expected = 0;

        for (int m = 1; m <= 12; ++m)
            if (mackieSegmentDb[m - 1] == huiSegmentDb[level - 1])
                expected = m;

        for (const int side : {0, 1})
        {
            auto state = std::make_unique<McuMeterState>();
            HuiDecoder decoder;
            EXPECT_EQ (feed (decoder, *state, {0xA0, 0x05, (side << 4) | level}, 1234.0), HuiDecoder::Result::meter);
            EXPECT_EQ (state->receivedLevel (5), expected) << "level " << level << ", side " << side;
            EXPECT_EQ (state->receivedAtMs (5), 1234.0);
            EXPECT_EQ (state->lastMessageMs.load(), 1234.0);
            EXPECT_EQ (state->overload[5].load(), level == 12) << "level " << level;
            EXPECT_EQ (state->receivedLevel (4), 0);
        }
    }

    struct Step
    {
        Bytes bytes;
        int shown;
        bool clip;
    };

    // One strip's two sides, in turn.
    const Step steps[] = {
        {{0xA0, 0x02, 0x05}, 5, false}, // left -20
        {{0xA0, 0x02, 0x17}, 7, false}, // right -10: the louder
        {{0xA0, 0x02, 0x02}, 7, false}, // left down to -50: right still -10
        {{0xA0, 0x02, 0x10}, 2, false}, // right off: left's -50
        {{0xA0, 0x02, 0x1C}, 12, true}, // right clips
        {{0xA0, 0x02, 0x0C}, 12, true}, // both
        {{0xA0, 0x02, 0x1B}, 12, true}, // left still clips
        {{0xA0, 0x02, 0x0B}, 11, false},
        {{0xA0, 0x02, 0x00}, 11, false},
        {{0xA0, 0x02, 0x10}, 0, false},
    };

    auto state = std::make_unique<McuMeterState>();
    HuiDecoder decoder;
    double now = 100.0;

    for (const auto& step : steps)
    {
        feed (decoder, *state, step.bytes, now += 10.0);
        EXPECT_EQ (state->receivedLevel (2), step.shown) << std::hex << step.bytes[2];
        EXPECT_EQ (state->overload[2].load(), step.clip) << std::hex << step.bytes[2];
        EXPECT_EQ (state->receivedLevel (3), 0) << "other strips keep their own sides";
    }
}

// Record-ready is port 7 of a strip's zone (00-07): the zone message, then
// the port's, with 40 when the LED is on. The arm restarts the strip's meter
// as a Mackie Control arm does, and is not meter data.
TEST (HuiDecoder, RecordReadyFromTheZoneAndPortPair)
{
    struct Case
    {
        std::vector<Bytes> messages;
        int strip;
        bool armed;
    };

    const Case cases[] = {
        {{{0xB0, 0x0C, 0x03}, {0xB0, 0x2C, 0x47}}, 3, true},
        {{{0xB0, 0x0C, 0x00}, {0xB0, 0x2C, 0x47}}, 0, true},
        {{{0xB0, 0x0C, 0x07}, {0xB0, 0x2C, 0x47}}, 7, true},
        {{{0xB0, 0x0C, 0x03}, {0xB0, 0x2C, 0x47}, {0xB0, 0x0C, 0x03}, {0xB0, 0x2C, 0x07}}, 3, false},
        {{{0xB0, 0x0C, 0x03}, {0xB0, 0x2C, 0x42}}, 3, false}, // port 2 of the strip: another LED (mute)
        {{{0xB0, 0x0C, 0x0A}, {0xB0, 0x2C, 0x47}}, 3, false}, // zone 0A is no strip
    };

    for (const auto& c : cases)
    {
        auto state = std::make_unique<McuMeterState>();
        HuiDecoder decoder;
        feed (decoder, *state, {0xA0, (Bytes::value_type) c.strip, 0x06}, 700.0);

        for (const auto& m : c.messages)
            EXPECT_NE (feed (decoder, *state, m, 777.0), HuiDecoder::Result::ignored);

        EXPECT_EQ (state->armed[(size_t) c.strip].load(), c.armed) << std::hex << c.messages[0][2] << " " << c.messages[1][2];

        for (int s = 0; s < McuMeterState::strips; ++s)
            EXPECT_TRUE (s == c.strip || ! state->armed[(size_t) s].load()) << "strip " << s;

        EXPECT_EQ (state->lastMessageMs.load(), 700.0) << "an LED is not meter data";
    }

    // An arm after a meter starts the strip's meter again from nothing.
    auto state = std::make_unique<McuMeterState>();
    HuiDecoder decoder;
    feed (decoder, *state, {0xA0, 0x04, 0x09}, 700.0);
    feed (decoder, *state, {0xB0, 0x0C, 0x04}, 800.0);
    feed (decoder, *state, {0xB0, 0x2C, 0x47}, 800.0);
    EXPECT_TRUE (state->armed[4].load());
    EXPECT_EQ (state->receivedLevel (4), 0);
}

TEST (HuiDecoder, TheKeepAliveIsAPingAndChangesNothing)
{
    auto state = std::make_unique<McuMeterState>();
    HuiDecoder decoder;
    EXPECT_EQ (feed (decoder, *state, {0x90, 0x00, 0x00}), HuiDecoder::Result::ping);
    expectNothingShown (*state, "a ping");

    // As PipeWire's JACK MIDI passes it on: a note-off with velocity 40.
    EXPECT_EQ (feed (decoder, *state, {0x80, 0x00, 0x40}), HuiDecoder::Result::ping);
    expectNothingShown (*state, "a ping made a note-off");

    for (const Bytes& notPing : {Bytes {0x90, 0x00, 0x7F}, Bytes {0x90, 0x01, 0x00}, Bytes {0x80, 0x01, 0x40}, Bytes {0x91, 0x00, 0x00}, Bytes {0x90, 0x00}})
        EXPECT_EQ (feed (decoder, *state, notPing), HuiDecoder::Result::ignored) << std::hex << notPing[0] << " " << notPing[1];

    // Read as Mackie Control, the same bytes would disarm strip 1: as HUI a
    // ping leaves an armed strip armed.
    feed (decoder, *state, {0xB0, 0x0C, 0x00});
    feed (decoder, *state, {0xB0, 0x2C, 0x47});
    feed (decoder, *state, {0x90, 0x00, 0x00});
    EXPECT_TRUE (state->armed[0].load());
}

// Nothing out of range, out of order or of another kind shows anything, and
// each is counted as ignored; a port byte needs its zone right before it.
TEST (HuiDecoder, BadAndForeignInputIsIgnored)
{
    struct Case
    {
        const char* what;
        std::vector<Bytes> messages;
    };

    const Case cases[] = {
        {"strip 8", {{0xA0, 0x08, 0x05}}},
        {"strip 7F", {{0xA0, 0x7F, 0x05}}},
        {"side 2", {{0xA0, 0x01, 0x25}}},
        {"level D", {{0xA0, 0x01, 0x0D}}},
        {"level F right", {{0xA0, 0x01, 0x1F}}},
        {"a meter without its value", {{0xA0, 0x01}}},
        {"a port without its zone", {{0xB0, 0x2C, 0x47}}},
        {"a zone and port split by a meter of another strip", {{0xB0, 0x0C, 0x02}, {0xA0, 0x09, 0x05}, {0xB0, 0x2C, 0x47}}},
        {"a zone and port split by a ping", {{0xB0, 0x0C, 0x02}, {0x90, 0x00, 0x00}, {0xB0, 0x2C, 0x47}}},
        {"a zone and port split by display text", {{0xB0, 0x0C, 0x02}, {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, 0x41, 0xF7}, {0xB0, 0x2C, 0x47}}},
        {"a port twice after one zone", {{0xB0, 0x0C, 0x02}, {0xB0, 0x2C, 0x02}, {0xB0, 0x2C, 0x47}}},
        {"HUI SysEx", {{0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, 0x00, 0x41, 0x42, 0x43, 0x44, 0xF7}}},
        {"Mackie Control meter", {{0xD0, 0x35}}},
        {"Mackie Control arm", {{0x90, 0x02, 0x7F}}},
        {"a fader", {{0xB0, 0x00, 0x40}, {0xB0, 0x20, 0x00}}},
        {"a meter on channel 2", {{0xA1, 0x01, 0x05}}},
        {"an empty message", {{}}},
        {"a data byte alone", {{0x35}}},
    };

    for (const auto& c : cases)
    {
        auto state = std::make_unique<McuMeterState>();
        HuiDecoder decoder;
        int ignored = 0;

        for (const auto& m : c.messages)
            ignored += feed (decoder, *state, m) == HuiDecoder::Result::ignored ? 1 : 0;

        EXPECT_GE (ignored, 1) << c.what;
        expectNothingShown (*state, c.what);
    }
}

TEST (HuiDecoder, ResetForgetsTheWaitingZoneAndTheSides)
{
    auto state = std::make_unique<McuMeterState>();
    HuiDecoder decoder;
    feed (decoder, *state, {0xA0, 0x01, 0x1A}, 100.0); // right at -4
    feed (decoder, *state, {0xB0, 0x0C, 0x01});

    decoder.reset();
    state->forget();

    EXPECT_EQ (feed (decoder, *state, {0xB0, 0x2C, 0x47}), HuiDecoder::Result::ignored);
    feed (decoder, *state, {0xA0, 0x01, 0x03}, 200.0); // left at -40
    EXPECT_EQ (state->receivedLevel (1), 3) << "the right side of before the reset is gone";
    EXPECT_FALSE (state->armed[1].load());
}
