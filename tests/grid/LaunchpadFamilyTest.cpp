// The three Launchpads Ledra drives, each against its own programmer's
// reference: the bytes of the takeover, of one lit pad and of the release,
// and what its answer to the device inquiry says. Expected bytes are written
// out from the references, not taken from the program's model table.
#include "grid/DeviceInquiry.h"
#include "grid/LaunchpadProtocol.h"
#include "grid/LedFrame.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
using Bytes = std::vector<juce::uint8>;

Bytes bytesOf (const juce::MidiMessage& m)
{
    return {m.getRawData(), m.getRawData() + m.getRawDataSize()};
}

std::vector<Bytes> bytesOf (const juce::MidiBuffer& buffer)
{
    std::vector<Bytes> all;

    for (const auto event : buffer)
        all.push_back (bytesOf (event.getMessage()));

    return all;
}

struct Model
{
    const char* name;
    juce::uint8 modelByte; // the SysEx header's last byte
    juce::uint8 family[2]; // the inquiry answer's family code
};

// Launchpad Mini MK3, X and Pro MK3 programmer's references.
const Model models[] = {
    {"Launchpad Mini MK3", 0x0D, {0x13, 0x01}},
    {"Launchpad X", 0x0C, {0x03, 0x01}},
    {"Launchpad Pro MK3", 0x0E, {0x23, 0x01}},
};

const LaunchpadModel& rowNamed (const char* name)
{
    for (const auto& row : launchpadModels)
        if (juce::String (row.name) == name)
            return row;

    ADD_FAILURE() << "no model named " << name;
    return launchpadModels[0];
}

Bytes inquiryAnswer (juce::uint8 familyLow, juce::uint8 familyHigh)
{
    return {0xF0, 0x7E, 0x00, 0x06, 0x02, 0x00, 0x20, 0x29, familyLow, familyHigh, 0x00, 0x00, 0x00, 0x05, 0x03, 0x02, 0xF7};
}
} // namespace

TEST (LaunchpadFamily, EachModelIsTakenOverLitAndGivenBackWithItsOwnBytes)
{
    for (const auto& m : models)
    {
        SCOPED_TRACE (m.name);
        const auto& model = rowNamed (m.name);
        const Bytes programmer {0xF0, 0x00, 0x20, 0x29, 0x02, m.modelByte, 0x0E, 0x01, 0xF7};
        const Bytes live {0xF0, 0x00, 0x20, 0x29, 0x02, m.modelByte, 0x0E, 0x00, 0xF7};

        const auto takeover = bytesOf (takeoverSequence (model));
        ASSERT_EQ (takeover.size(), 2u);
        EXPECT_EQ (takeover[0], programmer);
        EXPECT_EQ (Bytes (takeover[1].begin(), takeover[1].begin() + 7), (Bytes {0xF0, 0x00, 0x20, 0x29, 0x02, m.modelByte, 0x03}));

        // One pad, the fourth row from the top and fifth from the left: LED 55, RGB.
        LedFrame frame;
        frame.sent.fill (0);
        frame.setPad (3, 4, 0x7F);
        juce::MidiBuffer changes;
        frame.renderChanges (changes, model);
        ASSERT_EQ (bytesOf (changes).size(), 1u);
        EXPECT_EQ (bytesOf (changes)[0], (Bytes {0xF0, 0x00, 0x20, 0x29, 0x02, m.modelByte, 0x03, 0x03, 55, 0, 127, 0, 0xF7}));

        const auto release = bytesOf (releaseSequence (model));
        ASSERT_EQ (release.size(), 2u);
        EXPECT_EQ (Bytes (release[0].begin(), release[0].begin() + 7), (Bytes {0xF0, 0x00, 0x20, 0x29, 0x02, m.modelByte, 0x03}));
        EXPECT_EQ (release[1], live);
    }
}

TEST (LaunchpadFamily, TheInquiryAnswerNamesTheModelAndRefusesTheBootloader)
{
    for (const auto& m : models)
    {
        SCOPED_TRACE (m.name);
        const auto ready = inquiryAnswer (m.family[0], m.family[1]);
        const auto reply = readInquiryReply (ready.data(), (int) ready.size());
        EXPECT_EQ (reply.kind, InquiryReply::Kind::launchpad);
        EXPECT_STREQ (launchpadModel (reply.modelIndex).name, m.name);
        EXPECT_EQ (reply.version, (std::array<std::uint8_t, 4> {0, 5, 3, 2}));

        // Updating its firmware, the device answers with 11 as the family's second byte.
        const auto updating = inquiryAnswer (m.family[0], 0x11);
        const auto fromBootloader = readInquiryReply (updating.data(), (int) updating.size());
        EXPECT_EQ (fromBootloader.kind, InquiryReply::Kind::bootloader);
        EXPECT_STREQ (launchpadModel (fromBootloader.modelIndex).name, m.name);
    }
}

TEST (LaunchpadFamily, WhatIsNoInquiryAnswerOfOursIsSaidSo)
{
    using Kind = InquiryReply::Kind;
    auto good = inquiryAnswer (0x03, 0x01);
    const Bytes cut (good.begin(), good.end() - 1); // no F7
    auto longer = good;
    longer.insert (longer.begin() + 12, 0x00);
    auto otherMaker = good;
    otherMaker[6] = 0x21; // F0 7E 00 06 02 00 21 09 ...: not Novation's 00 20 29
    otherMaker[7] = 0x09;
    auto otherFamily = good;
    otherFamily[8] = 0x51; // Novation's, but no model of ours
    auto notAnAnswer = good;
    notAnAnswer[4] = 0x01; // the inquiry itself
    auto statusInside = good;
    statusInside[13] = 0x90;

    const struct
    {
        const char* what;
        Bytes bytes;
        Kind kind;
    } cases[] = {
        {"cut short", cut, Kind::notAReply},
        {"a byte too long", longer, Kind::notAReply},
        {"another maker", otherMaker, Kind::otherMaker},
        {"an unknown family", otherFamily, Kind::unknownFamily},
        {"the question", notAnAnswer, Kind::notAReply},
        {"a status byte inside", statusInside, Kind::notAReply},
        {"empty", {}, Kind::notAReply},
    };

    for (const auto& c : cases)
    {
        const auto reply = readInquiryReply (c.bytes.data(), (int) c.bytes.size());
        EXPECT_EQ (reply.kind, c.kind) << c.what;
        EXPECT_LT (reply.modelIndex, 0) << c.what;
    }
}

// Each model's documented way to say its mode: the Mini MK3 and X answer
// their mode switch sent without a value with the switch and the mode
// (01 programmer); the Pro MK3 answers a layout request with its layout,
// page and 00 (layout 11 programmer mode), and sends the same whenever its
// view changes.
TEST (LaunchpadFamily, TheModeEachModelReportsIsRead)
{
    struct Case
    {
        const char* model;
        Bytes request;
        Bytes answer;
        ModeReport read;
    };

    const Case cases[] = {
        {"Launchpad Mini MK3", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0xF7}, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x01, 0xF7}, ModeReport::programmer},
        {"Launchpad Mini MK3", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0xF7}, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x00, 0xF7}, ModeReport::otherMode},
        {"Launchpad X", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0C, 0x0E, 0xF7}, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0C, 0x0E, 0x01, 0xF7}, ModeReport::programmer},
        {"Launchpad X", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0C, 0x0E, 0xF7}, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x01, 0xF7}, ModeReport::notAReport}, // the Mini's
        {"Launchpad Pro MK3", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0E, 0x00, 0xF7}, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0E, 0x00, 0x11, 0x00, 0x00, 0xF7}, ModeReport::programmer},
        {"Launchpad Pro MK3", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0E, 0x00, 0xF7}, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0E, 0x00, 0x00, 0x00, 0x00, 0xF7}, ModeReport::otherMode}, // Session
        {"Launchpad Pro MK3", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0E, 0x00, 0xF7}, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0E, 0x0E, 0x01, 0xF7}, ModeReport::notAReport},
        {"Launchpad Mini MK3", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0xF7}, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0xF7}, ModeReport::notAReport}, // no value
        {"Launchpad Mini MK3", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0xF7}, {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x01}, ModeReport::notAReport}, // cut short
        {"Launchpad Mini MK3", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0xF7}, inquiryAnswer (0x13, 0x01), ModeReport::notAReport},
        {"Launchpad Mini MK3", {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0xF7}, {0x90, 0x0E, 0x01}, ModeReport::notAReport},
    };

    for (const auto& c : cases)
    {
        const auto& model = rowNamed (c.model);
        const auto request = modeReadbackRequest (model);
        EXPECT_EQ (Bytes (request.getRawData(), request.getRawData() + request.getRawDataSize()), c.request) << c.model;
        EXPECT_EQ (readModeReport (model, c.answer.data(), (int) c.answer.size()), c.read) << c.model << " " << c.answer.size();
    }

    EXPECT_EQ (readModeReport (rowNamed ("Launchpad X"), nullptr, 9), ModeReport::notAReport);
}
