#include "platform/Log.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

using namespace ledra;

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

TEST (Log, AtStartALogOverTheLimitBecomesTheOlderLogWhole)
{
    auto file = freshLogFile();
    getOlderLogFile().deleteFile();
    const auto previousRun = numberedLines (20000); // 11 bytes a line, 220000 bytes
    writeText (file, previousRun);

    {
        TrimmableFileLogger logger (file, "banner", 131072);
    }

    EXPECT_EQ (getOlderLogFile().loadFileAsString(), previousRun);
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("banner"));
    EXPECT_FALSE (text.contains ("line "));

    // Under the limit, the log goes on where it was.
    getOlderLogFile().deleteFile();
    writeText (file, numberedLines (100));

    {
        TrimmableFileLogger logger (file, "banner", 131072);
    }

    EXPECT_TRUE (file.loadFileAsString().startsWith (numberedLines (100)));
    EXPECT_FALSE (getOlderLogFile().exists());
}

TEST (Log, TrimLeavesALogUnderTheCapAlone)
{
    auto file = freshLogFile();
    getOlderLogFile().deleteFile();

    writeText (file, numberedLines (100));
    trimLog (524288);
    EXPECT_EQ (file.loadFileAsString(), numberedLines (100));
    EXPECT_FALSE (getOlderLogFile().exists());
}

TEST (Log, ALogOverTheCapBecomesTheOlderLogReplacingTheOneBefore)
{
    auto file = freshLogFile();
    writeText (getOlderLogFile(), "the run before the last\n");
    TrimmableFileLogger logger (file, "banner", 131072);
    juce::Logger::setCurrentLogger (&logger);

    const auto filler = numberedLines (60000); // 660000 bytes
    ASSERT_TRUE (appendToFile (file, filler.toRawUTF8(), filler.getNumBytesAsUTF8()));
    const auto before = file.loadFileAsString();
    trimLog (524288);
    logLine ("after the cap");
    juce::Logger::setCurrentLogger (nullptr);

    EXPECT_EQ (getOlderLogFile().loadFileAsString(), before);
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    ASSERT_EQ (lines.size(), 3);
    EXPECT_TRUE (lines[0].startsWith ("Log continued: ")) << lines[0];
    EXPECT_TRUE (lines[0].endsWith ("the earlier part is in \"Ledra Launchpad Mini MK3.old.log\"")) << lines[0];
    EXPECT_TRUE (lines[1].endsWith ("  after the cap")) << lines[1];
    EXPECT_EQ (lines[2], "");

    // Without a logger of ours the same rule holds.
    writeText (file, filler);
    trimLog (524288);
    EXPECT_EQ (getOlderLogFile().loadFileAsString(), filler);
    EXPECT_FALSE (file.exists());
}

// The new log reads on its own: a line that repeats the last one of the
// older log is written whole after the rotation, not counted.
TEST (Log, ARotationStartsTheNewLogWithWholeLines)
{
    auto file = freshLogFile();
    TrimmableFileLogger logger (file, "banner", 131072);
    juce::Logger::setCurrentLogger (&logger);

    const auto filler = numberedLines (60000); // 660000 bytes
    ASSERT_TRUE (appendToFile (file, filler.toRawUTF8(), filler.getNumBytesAsUTF8()));
    logLine ("MCU handshake answered");
    trimLog (524288);
    logLine ("MCU handshake answered");
    juce::Logger::setCurrentLogger (nullptr);

    EXPECT_TRUE (getOlderLogFile().loadFileAsString().trimEnd().endsWith ("  MCU handshake answered"));
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    ASSERT_EQ (lines.size(), 3) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].startsWith ("Log continued: ")) << lines[0];
    EXPECT_TRUE (lines[1].endsWith ("  MCU handshake answered")) << lines[1];
    EXPECT_EQ (logger.repeatsNotWritten(), 0);
}

TEST (Log, ThreadedTrimmingWhileWritingKeepsEveryLineWhole)
{
    auto file = freshLogFile();
    TrimmableFileLogger logger (file, "banner", 131072);
    juce::Logger::setCurrentLogger (&logger);

    const auto payload = juce::String::repeatedString ("abcdefghij", 20);
    std::atomic<bool> done {false};

    std::thread writer ([&] {
        for (int i = 0; i < 4000; ++i)
            logLine ("entry " + payload + " " + juce::String (i));

        done = true; });

    while (! done)
        trimLog (20000);

    writer.join();
    juce::Logger::setCurrentLogger (nullptr);

    juce::StringArray lines;
    lines.addLines (getOlderLogFile().loadFileAsString());
    lines.addLines (file.loadFileAsString());
    int entries = 0;
    int last = -1;

    for (const auto& line : lines)
    {
        if (line.contains ("entry "))
        {
            ++entries;
            ASSERT_TRUE (line.contains ("  entry " + payload + " ")) << line;
            const auto number = line.fromLastOccurrenceOf (" ", false, false);
            ASSERT_TRUE (number.containsOnly ("0123456789")) << line;
            EXPECT_GT (number.getIntValue(), last) << "the older file's lines come first";
            last = number.getIntValue();
        }
    }

    EXPECT_GT (entries, 0);
    EXPECT_EQ (last, 3999);
}

TEST (Log, ALineRepeatedInARowIsWrittenOnceWithItsCount)
{
    auto file = freshLogFile();

    {
        TrimmableFileLogger logger (file, "banner", 131072);
        juce::Logger::setCurrentLogger (&logger);

        for (int i = 0; i < 5; ++i)
            logLine ("MCU handshake answered");

        logLine ("something else");
        logLine ("something else"); // counted, and written out at the size check
        EXPECT_EQ (logger.repeatsNotWritten(), 1);
        trimLog (524288);
        EXPECT_EQ (logger.repeatsNotWritten(), 0);
        logLine ("something else"); // a new run after the count went out

        // Lines without the time prefix (banners, reports) are never folded.
        juce::Logger::writeToLog ("plain");
        juce::Logger::writeToLog ("plain");

        for (int i = 0; i < 940; ++i)
            logLine ("flood");

        juce::Logger::setCurrentLogger (nullptr);
    } // the last count goes out when the logger ends

    juce::StringArray lines;

    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        if (line.length() > 14 && line[2] == ':' && line.substring (12, 14) == "  ")
            lines.add (line.substring (14));

    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::StringArray expected {"MCU handshake answered",
                                      ellipsis + " (repeated 4 times)",
                                      "something else",
                                      ellipsis + " (repeated 1 times)",
                                      "something else",
                                      "flood",
                                      ellipsis + " (repeated 939 times)"};
    EXPECT_EQ (lines.joinIntoString ("\n"), expected.joinIntoString ("\n"));

    juce::StringArray all;
    all.addLines (file.loadFileAsString());
    const auto plain = all.indexOf ("plain");
    ASSERT_GE (plain, 0);
    EXPECT_EQ (all[plain + 1], "plain");
}

// A line without the time prefix is a different line too: the count of the
// run before it goes out first, beside the line it counts.
TEST (Log, APlainLineComesAfterTheCountOfTheRunBeforeIt)
{
    auto file = freshLogFile();

    {
        TrimmableFileLogger logger (file, "banner", 131072);
        juce::Logger::setCurrentLogger (&logger);

        for (int i = 0; i < 3; ++i)
            logLine ("MCU handshake answered");

        juce::Logger::writeToLog ("=== Shutdown ===");
        juce::Logger::setCurrentLogger (nullptr);
    }

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    const auto plain = lines.indexOf ("=== Shutdown ===");
    ASSERT_GE (plain, 2) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[plain - 2].endsWith ("  MCU handshake answered")) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[plain - 1].endsWith ("  " + juce::String::fromUTF8 ("\xe2\x80\xa6") + " (repeated 2 times)")) << lines.joinIntoString ("\n");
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

// A log that cannot be written is said on stderr with its path and the
// reason, once; the program goes on, and the next size check writes again
// once the obstacle is gone, saying how many lines are missing.
TEST (Log, ALogThatCannotBeWrittenIsSaidAndTriedAgain)
{
    struct Case
    {
        const char* what;
        bool folderIsAFile; // else the log's own path is a folder
        const char* reason; // as the system words it on Linux
    };

    for (const auto& c : {Case {"its folder a file", true, "Not a directory"}, Case {"its path a folder", false, "Is a directory"}})
    {
        SCOPED_TRACE (c.what);
        const auto folder = getLogFile().getParentDirectory();
        folder.deleteRecursively();

        if (c.folderIsAFile)
        {
            folder.getParentDirectory().createDirectory();
            writeText (folder, "not a folder");
        }
        else
            ASSERT_TRUE (getLogFile().createDirectory());

        {
            ::testing::internal::CaptureStderr();
            TrimmableFileLogger logger (getLogFile(), "banner", 131072);
            juce::Logger::setCurrentLogger (&logger);
            logLine ("goes nowhere");
            logLine ("goes nowhere either");
            const auto said = juce::String (::testing::internal::GetCapturedStderr());

            EXPECT_FALSE (logIsKept());
            EXPECT_EQ (said.indexOf ("cannot be written"), said.lastIndexOf ("cannot be written")) << said;
            EXPECT_TRUE (said.contains ("\"" + getLogFile().getFullPathName() + "\" cannot be written")) << said;
#if JUCE_LINUX
            EXPECT_TRUE (said.contains (c.reason)) << said;
#endif

            // The obstacle gone, the next size check writes again.
            if (c.folderIsAFile)
                folder.deleteFile();
            else
                getLogFile().deleteRecursively();

            ::testing::internal::CaptureStderr();
            trimLog (524288);
            const auto again = juce::String (::testing::internal::GetCapturedStderr());
            EXPECT_TRUE (logIsKept());
            EXPECT_TRUE (again.contains ("is being kept again")) << again;
            logLine ("written");
            juce::Logger::setCurrentLogger (nullptr);
        }

        juce::StringArray lines;
        lines.addLines (getLogFile().loadFileAsString().trimEnd());
        ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines[0].contains ("NOTE: the log is kept again; lines not written since ")) << lines[0];
        EXPECT_TRUE (lines[0].endsWith (": 2")) << "the two lines logged meanwhile: " << lines[0];
        EXPECT_TRUE (lines[1].endsWith ("  written")) << lines[1];
    }

    EXPECT_TRUE (logIsKept()) << "no logger installed";
}
