#include "grid/LaunchpadProtocol.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
{
    return {m.getRawData(), m.getRawData() + m.getRawDataSize()};
}
} // namespace

TEST (LaunchpadProtocol, ModeMessagesAreNineBytes)
{
    EXPECT_EQ (bytesOf (programmerModeMessage (ledra::launchpadModel (0), true)),
               (std::vector<juce::uint8> {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x01, 0xF7}));
    EXPECT_EQ (bytesOf (programmerModeMessage (ledra::launchpadModel (0), false)),
               (std::vector<juce::uint8> {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x00, 0xF7}));
}

TEST (LaunchpadProtocol, AllPadsMessageCoversPadsThenTopThenRightButtons)
{
    const auto bytes = bytesOf (allPadsColourMessage (ledra::launchpadModel (0), 1, 2, 3));
    ASSERT_EQ (bytes.size(), 408u);
    EXPECT_EQ (std::vector<juce::uint8> (bytes.begin(), bytes.begin() + 7),
               (std::vector<juce::uint8> {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x03}));
    EXPECT_EQ (bytes.back(), 0xF7);

    std::vector<int> expectedOrder;

    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            expectedOrder.push_back (81 + column - 10 * row);

    for (int n = 91; n <= 98; ++n)
        expectedOrder.push_back (n);

    for (int n : {89, 79, 69, 59, 49, 39, 29, 19})
        expectedOrder.push_back (n);

    for (size_t entry = 0; entry < 80; ++entry)
    {
        const auto* e = bytes.data() + 7 + entry * 5;
        EXPECT_EQ (e[0], 0x03);
        EXPECT_EQ (e[1], expectedOrder[entry]) << "entry " << entry;
        EXPECT_EQ (e[2], 1);
        EXPECT_EQ (e[3], 2);
        EXPECT_EQ (e[4], 3);
    }
}

TEST (LaunchpadProtocol, PadNotesRunFromTopLeftToBottomRight)
{
    EXPECT_EQ (padNote (0, 0), 81);
    EXPECT_EQ (padNote (0, 7), 88);
    EXPECT_EQ (padNote (7, 0), 11);
    EXPECT_EQ (padNote (7, 7), 18);
    EXPECT_EQ (padNote (3, 4), 55);
}

TEST (LaunchpadProtocol, PaletteAndItsUnusedIndices)
{
    // The eleven colours, red through the meter's green, then cyan, blue, magenta and white.
    const Rgb table[] = {{127, 0, 0}, {127, 28, 0}, {127, 55, 0}, {127, 85, 0}, {124, 124, 0}, {68, 127, 0}, {0, 127, 0}, {0, 127, 110}, {0, 0, 127}, {127, 0, 88}, {127, 127, 127}};

    for (int index = 1; index <= 11; ++index)
        EXPECT_EQ (paletteColour (index), table[index - 1]) << index;

    for (int index : {0, 12, 13, 14, 15, -1, 16})
        EXPECT_EQ (paletteColour (index), (Rgb {0, 0, 0})) << index;
}

TEST (LaunchpadProtocol, PadCodesScaleThePaletteLinearly)
{
    struct Case
    {
        PadCode code;
        Rgb expected;
    };

    for (const auto& c : {Case {0x1F, {127, 0, 0}},
                          Case {0x18, {68, 0, 0}},
                          Case {0x5F, {124, 124, 0}},
                          Case {0x3B, {93, 40, 0}},
                          Case {0xB8, {68, 68, 68}},
                          Case {0x0F, {0, 0, 0}},
                          Case {0x70, {0, 0, 0}},
                          Case {0xC5, {0, 0, 0}}})
    {
        const auto rgb = padRgb (c.code);
        EXPECT_EQ (rgb, c.expected) << std::hex << (int) c.code << ": " << std::dec << (int) rgb.red << " "
                                    << (int) rgb.green << " " << (int) rgb.blue;
    }
}

TEST (LaunchpadProtocol, TakeoverAndReleaseSequences)
{
    const auto takeover = takeoverSequence (ledra::launchpadModel (0));
    std::vector<std::vector<juce::uint8>> messages;

    for (const auto event : takeover)
        messages.push_back (bytesOf (event.getMessage()));

    ASSERT_EQ (messages.size(), 2u);
    EXPECT_EQ (messages[0], bytesOf (programmerModeMessage (ledra::launchpadModel (0), true)));
    EXPECT_EQ (messages[1], bytesOf (allPadsColourMessage (ledra::launchpadModel (0), 0, 0, 0)));

    messages.clear();

    for (const auto event : releaseSequence (ledra::launchpadModel (0)))
        messages.push_back (bytesOf (event.getMessage()));

    ASSERT_EQ (messages.size(), 2u);
    EXPECT_EQ (messages[0], bytesOf (allPadsColourMessage (ledra::launchpadModel (0), 0, 0, 0)));
    EXPECT_EQ (messages[1], bytesOf (programmerModeMessage (ledra::launchpadModel (0), false)));
}
