#include "platform/Log.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace
{
juce::File freshLogFile()
{
    auto file = getLogFile();
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    return file;
}

/** Lines "line 00000" .. of a fixed width, so sizes are easy to reason about. */
juce::String numberedLines (int count)
{
    std::string text;
    char line[16];

    for (int i = 0; i < count; ++i)
    {
        std::snprintf (line, sizeof (line), "line %05d\n", i);
        text += line;
    }

    return juce::String (text);
}

/** Writes text exactly as given (no line-ending conversion). */
void writeText (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}
} // namespace

TEST (Log, FileLivesInTheProgramsDataFolder)
{
    // Where the program keeps it, which the tests have moved for themselves.
    const auto testsDirectory = getDataFolder().getParentDirectory();
    setApplicationDataDirectoryForTests ({});
    const auto file = getLogFile();
    setApplicationDataDirectoryForTests (testsDirectory);

    EXPECT_EQ (file.getFileName(), "Ledra Launchpad Mini MK3.log");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Ledra Launchpad Mini MK3");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
#if JUCE_WINDOWS
    // The roaming application data folder.
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(), juce::File (juce::SystemStats::getEnvironmentVariable ("APPDATA", {})));
#else
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(), juce::File ("~/.config"));
#endif

    // Moved, the folder keeps its name and holds the same file.
    EXPECT_EQ (getLogFile(), testsDirectory.getChildFile ("Ledra Launchpad Mini MK3").getChildFile ("Ledra Launchpad Mini MK3.log"));
}

TEST (Log, PrefixIsLocalTimeWithMillisecondsAndTwoSpaces)
{
    struct Case
    {
        int hours, minutes, seconds, millis;
        const char* expected;
    };

    for (const auto& c : {Case {9, 5, 3, 7, "09:05:03.007  "},
                          Case {0, 0, 0, 0, "00:00:00.000  "},
                          Case {23, 59, 59, 999, "23:59:59.999  "}})
    {
        const juce::Time time (2026, 11, 13, c.hours, c.minutes, c.seconds, c.millis, true);
        EXPECT_EQ (logLinePrefix (time), c.expected);
    }
}

TEST (Log, StartBannerThenPrefixedLines)
{
    freshLogFile();
    {
        TrimmableFileLogger logger (getLogFile(), "=== Ledra Launchpad Mini MK3 started ===", 131072);
        juce::Logger::setCurrentLogger (&logger);
        logLine ("first");
        juce::Logger::setCurrentLogger (nullptr);
    }

    juce::StringArray lines;
    lines.addLines (testenv::readLog());
    ASSERT_GE (lines.size(), 6);
    EXPECT_EQ (lines[0], "");
    EXPECT_EQ (lines[1], juce::String::repeatedString ("*", 58));
    EXPECT_EQ (lines[2], "=== Ledra Launchpad Mini MK3 started ===");
    EXPECT_TRUE (lines[3].startsWith ("Log started: "));
    EXPECT_EQ (lines[4], "");
    EXPECT_TRUE (lines[5].endsWith ("  first"));
    EXPECT_EQ (lines[5].length(), 14 + 5);
}

TEST (Log, StartTrimsToTheLastBytesAtTheNextLineBreak)
{
    auto file = freshLogFile();
    const auto old = numberedLines (20000); // 11 bytes a line, 220000 bytes
    writeText (file, old);

    {
        TrimmableFileLogger logger (file, "banner", 131072);
    }

    const auto text = file.loadFileAsString();
    const auto cut = old.substring (old.length() - 131072);
    // The kept tail starts at the line break that ends the first partial line.
    const auto keptTail = cut.fromFirstOccurrenceOf ("\n", true, false);
    EXPECT_TRUE (text.startsWith (keptTail));
    EXPECT_TRUE (text.substring (keptTail.length()).contains ("banner"));
    EXPECT_FALSE (text.contains ("line 08084"));
}

TEST (Log, TrimLeavesSmallFilesAndFilesWithoutLineBreaksAlone)
{
    auto file = freshLogFile();

    writeText (file, numberedLines (100));
    trimLog (524288);
    EXPECT_EQ (file.loadFileAsString(), numberedLines (100));

    const auto oneLongLine = juce::String::repeatedString ("x", 600000);
    writeText (file, oneLongLine);
    trimLog (524288);
    EXPECT_EQ (file.getSize(), 600000);
}

TEST (Log, CapTrimsToTheLimit)
{
    auto file = freshLogFile();
    writeText (file, numberedLines (60000)); // 660000 bytes
    trimLog (524288);
    EXPECT_LE (file.getSize(), 524288);
    EXPECT_GT (file.getSize(), 524288 - 12);
    EXPECT_TRUE (file.loadFileAsString().endsWith ("line 59999\n"));
}

TEST (Log, ThreadedTrimmingWhileWritingKeepsEveryLineWhole)
{
    auto file = freshLogFile();
    TrimmableFileLogger logger (file, "banner", 131072);
    juce::Logger::setCurrentLogger (&logger);

    const auto payload = juce::String::repeatedString ("abcdefghij", 20);
    std::atomic<bool> done {false};

    std::thread writer ([&]
                        {
        for (int i = 0; i < 4000; ++i)
            logLine ("entry " + payload);

        done = true; });

    while (! done)
        trimLog (20000);

    writer.join();
    juce::Logger::setCurrentLogger (nullptr);

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    int entries = 0;

    for (const auto& line : lines)
    {
        if (line.contains ("entry "))
        {
            ++entries;
            EXPECT_TRUE (line.endsWith ("  entry " + payload)) << line;
        }
    }

    EXPECT_GT (entries, 0);
}

TEST (Log, UnwritableFolderLeavesTheProgramRunning)
{
    // The data folder's place is taken by a plain file, so nothing can be created in it.
    const auto folder = getLogFile().getParentDirectory();
    folder.deleteRecursively();
    folder.getParentDirectory().createDirectory();
    writeText (folder, "not a folder");
    ASSERT_TRUE (folder.existsAsFile());

    {
        TrimmableFileLogger logger (getLogFile(), "banner", 131072);
        juce::Logger::setCurrentLogger (&logger);
        logLine ("goes nowhere");
        trimLog (524288);
        juce::Logger::setCurrentLogger (nullptr);
    }

    EXPECT_FALSE (getLogFile().exists());
    folder.deleteFile();
}
