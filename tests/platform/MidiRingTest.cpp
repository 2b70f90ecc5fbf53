#include "platform/MidiRing.h"
#include "TestEnvironment.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ledra;

TEST (MidiRing, EmptyRing)
{
    auto ring = std::make_unique<MidiRing>();
    EXPECT_EQ (ring->describe(), "MIDI ring: (no inbound messages)\n");
}

TEST (MidiRing, KeepsTheNewest256OldestFirst)
{
    auto ring = std::make_unique<MidiRing>();

    for (int i = 0; i < 300; ++i)
    {
        const juce::uint8 bytes[] = {0xD0, (juce::uint8) (i & 0x7F)};
        ring->record (bytes, 2, 1000.0 + i + 0.3);
    }

    juce::StringArray lines;
    lines.addLines (ring->describe().trimEnd());
    ASSERT_EQ (lines.size(), 257);
    EXPECT_EQ (lines[0], "MIDI ring (last 256 of 300 inbound):");
    EXPECT_EQ (lines[1], "1044.3  d0 2c");   // message 44 is the oldest kept
    EXPECT_EQ (lines[256], "1299.3  d0 2b"); // message 299
}

TEST (MidiRing, ShowsAtMostThreeBytesWithoutTrailingSpace)
{
    auto ring = std::make_unique<MidiRing>();
    const juce::uint8 twoBytes[] = {0xD0, 0x35};
    ring->record (twoBytes, 2, 12.0);
    const juce::uint8 sysex[] = {0xF0, 0x00, 0x00, 0x66, 0x14, 0xF7};
    ring->record (sysex, 6, 13.04);
    ring->record (nullptr, 3, 14.0);

    EXPECT_EQ (ring->describe(), "MIDI ring (last 3 of 3 inbound):\n"
                                 "12.0  d0 35\n"
                                 "13.0  f0 00 00\n"
                                 "14.0  \n");
}

TEST (MidiRing, RecordsFromJuceMessages)
{
    auto ring = std::make_unique<MidiRing>();
    const auto before = juce::Time::getMillisecondCounterHiRes();
    ring->record (juce::MidiMessage::noteOn (1, 2, (juce::uint8) 127));
    EXPECT_TRUE (ring->describe().endsWith ("  90 02 7f\n"));

    juce::StringArray lines;
    lines.addLines (ring->describe());
    EXPECT_GE (lines[1].upToFirstOccurrenceOf (" ", false, false).getDoubleValue(), std::floor (before * 10.0) / 10.0);
}
