#include "platform/MidiRing.h"
#include "TestEnvironment.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <memory>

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

TEST (CrashReport, ChildProcessLeavesStackAndRingInTheLog)
{
    getLogFile().deleteFile();

    // The child writes its log into this test's data folder.
    const auto childProgram = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (LEDRA_CRASH_CHILD);
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray (childProgram.getFullPathName(), getDataFolder().getParentDirectory().getFullPathName()), 0));
    ASSERT_TRUE (child.waitForProcessToFinish (30000));

    const auto log = testenv::readLog();
    ASSERT_TRUE (log.contains ("about to crash")) << log;
    ASSERT_TRUE (log.contains ("*** FATAL CRASH ***")) << log;

    const auto report = log.fromFirstOccurrenceOf ("*** FATAL CRASH ***", false, false);
    juce::StringArray lines;
    lines.addLines (report);

    juce::StringArray frames;

    for (const auto& line : lines)
        if (! line.containsOnly ("0123456789") && line.contains (": ") && line.contains (" + 0x"))
            frames.add (line);

    ASSERT_GE (frames.size(), 1) << report;
#if JUCE_WINDOWS
    // The walk starts at the faulting instruction, in a function that is not
    // exported: only the executable's own symbol table can name it.
    const auto module = childProgram.getFileName();
    EXPECT_TRUE (frames[0].startsWith ("0: " + module + ": (anonymous namespace)::crashOnPurpose(")) << report;
    EXPECT_TRUE (frames.joinIntoString ("\n").contains ("1: " + module + ": main + 0x")) << report;
#else
    bool sawCrashFrame = false;

    for (const auto& line : frames)
        sawCrashFrame |= line.contains ("crashOnPurpose") || line.contains ("main");

    EXPECT_TRUE (sawCrashFrame) << report;
#endif

    const auto ring = report.fromFirstOccurrenceOf ("MIDI ring", true, false);
    EXPECT_TRUE (ring.startsWith ("MIDI ring (last 3 of 3 inbound):")) << report;
    EXPECT_TRUE (ring.contains ("  d0 35")) << report;
    EXPECT_TRUE (ring.contains ("  90 02 7f")) << report;
    EXPECT_TRUE (ring.contains ("  f0 00 00")) << report;
}
