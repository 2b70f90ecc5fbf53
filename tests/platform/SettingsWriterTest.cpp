#include "TestEnvironment.h"
#include "platform/Log.h"
#include "platform/SettingsFiles.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#endif

using namespace ledra;

namespace
{
class SettingsWriterTest : public ::testing::Test
{
protected:
    // The log sits outside the data folder, which the causes take away.
    void SetUp() override
    {
        getDataFolder().deleteRecursively();
        getDataFolder().createDirectory();
        log.deleteFile();
        logger = std::make_unique<TrimmableFileLogger> (log, "=== test ===", 131072);
        juce::Logger::setCurrentLogger (logger.get());
    }

    void TearDown() override
    {
        juce::Logger::setCurrentLogger (nullptr);
        logger.reset();
    }

    juce::StringArray lines() const
    {
        logger->writeOutRepeats();
        juce::StringArray found;

        for (const auto& line : juce::StringArray::fromLines (log.loadFileAsString()))
            if (line.length() > 14 && line.substring (12, 14) == "  ")
                found.add (line.substring (14));

        return found;
    }

    int countLines (const juce::String& start) const
    {
        int count = 0;

        for (const auto& line : lines())
            count += line.startsWith (start) ? 1 : 0;

        return count;
    }

    /** What a later run reads from the disk. */
    static juce::String stored()
    {
        juce::PropertiesFile file (settingsFileOptions (".mcu"));
        return file.getValue (mcuPortNameKey);
    }

    const juce::File log = getDataFolder().getSiblingFile ("settings-writer-test.log");
    std::unique_ptr<TrimmableFileLogger> logger;
};

/** A cause that keeps the file from being written, and its removal. */
struct Cause
{
    const char* what;
    std::function<void()> make, remove;
    std::function<juce::String()> reason; // part of the logged reason
};
} // namespace

// Each cause is logged once however often the write is tried, the choice
// stays pending, and the first write after the cause is gone stores it.
TEST_F (SettingsWriterTest, AFailedWriteIsLoggedOncePerCauseAndTriedAgain)
{
    const auto file = settingsFileOptions (".mcu").getDefaultFile();
    const auto folder = file.getParentDirectory();

    std::vector<Cause> causes
    {
        {"a folder where the file should be",
         [=] { file.createDirectory(); },
         [=] { file.deleteRecursively(); },
         [=] { return "\"" + file.getFullPathName() + "\" is a folder"; }},
            {"a file where the folder should be",
             [=] { folder.deleteRecursively(); folder.replaceWithText ("not a folder"); },
             [=] { folder.deleteFile(); folder.createDirectory(); },
             [=] { return "\"" + folder.getFullPathName() + "\" is a file, not a folder"; }},
#if JUCE_LINUX
            // Room for a line of log but not for the file: the system refuses
            // the write past the limit (setrlimit(2): EFBIG).
            {"no room for the file",
             [] {
                 std::signal (SIGXFSZ, SIG_IGN);
                 const rlimit small {32768, RLIM_INFINITY};
                 setrlimit (RLIMIT_FSIZE, &small);
             },
             [] {
                 const rlimit none {RLIM_INFINITY, RLIM_INFINITY};
                 setrlimit (RLIMIT_FSIZE, &none);
             },
             [] { return juce::String (std::strerror (EFBIG)); }},
#endif
    };

    int value = 0;

    for (const auto& cause : causes)
    {
        SCOPED_TRACE (cause.what);
        const auto warningsBefore = countLines ("WARNING: settings not saved: ");
        juce::PropertiesFile settings (settingsFileOptions (".mcu"));
        SettingsWriter writer;
        const auto name = "port " + juce::String (++value);

        cause.make();
        settings.setValue (mcuPortNameKey, name);
        settings.setValue ("history", juce::String::repeatedString ("x", 65536)); // more than the room left

        for (int attempt = 0; attempt < 3; ++attempt)
            EXPECT_FALSE (writer.write (settings));

        cause.remove();
        EXPECT_EQ (countLines ("WARNING: settings not saved: "), warningsBefore + 1);

        const auto logged = lines();
        int at = -1;

        for (int i = 0; i <= warningsBefore; ++i)
            at = testenv::findLine (logged, "WARNING: settings not saved: ", at + 1);

        const auto warning = logged[at];
        EXPECT_TRUE (warning.contains (cause.reason())) << warning;

        EXPECT_NE (stored(), name);
        EXPECT_TRUE (writer.write (settings)) << "tried again";
        EXPECT_EQ (stored(), name);
        EXPECT_EQ (countLines ("NOTE: settings saved again: " + file.getFileName()), value);
        EXPECT_TRUE (writer.write (settings)) << "nothing left to write";
    }
}

// The keeper stores every value again four times a second: a value that did
// not change leaves the file as it is on the disk.
TEST_F (SettingsWriterTest, NothingChangedWritesNothing)
{
    juce::PropertiesFile settings (settingsFileOptions (".mcu"));
    SettingsWriter writer;
    settings.setValue (mcuPortNameKey, "port 1");
    ASSERT_TRUE (writer.write (settings));

    const auto file = settings.getFile();
    const juce::Time longAgo (2001, 0, 1, 12, 0, 0, 0, false); // whole seconds, as every file system keeps them
    ASSERT_TRUE (file.setLastModificationTime (longAgo));

    settings.setValue (mcuPortNameKey, "port 1");
    EXPECT_TRUE (writer.write (settings));
    EXPECT_EQ (file.getLastModificationTime().toMilliseconds(), longAgo.toMilliseconds()) << "written again";
}

#if JUCE_LINUX
// A write the system cuts short (no room: setrlimit(2)'s EFBIG) leaves the
// file as it was: the new text goes to a file beside it, and only a whole one
// replaces it.
TEST_F (SettingsWriterTest, AWriteCutShortLeavesTheOldFileWhole)
{
    juce::PropertiesFile settings (settingsFileOptions (".mcu"));
    SettingsWriter writer;
    settings.setValue (mcuPortNameKey, "port before");
    ASSERT_TRUE (writer.write (settings));
    const auto before = settings.getFile().loadFileAsString();

    std::signal (SIGXFSZ, SIG_IGN);
    const rlimit small {32768, RLIM_INFINITY};
    setrlimit (RLIMIT_FSIZE, &small);
    settings.setValue (mcuPortNameKey, "port after");
    settings.setValue ("history", juce::String::repeatedString ("x", 65536)); // more than the room left
    const bool written = writer.write (settings);
    const rlimit none {RLIM_INFINITY, RLIM_INFINITY};
    setrlimit (RLIMIT_FSIZE, &none);

    EXPECT_FALSE (written);
    EXPECT_EQ (settings.getFile().loadFileAsString(), before) << "the old file whole";
    EXPECT_EQ (stored(), "port before");
}
#endif
