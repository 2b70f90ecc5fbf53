#include "platform/QuitWatchdog.h"
#include "TestEnvironment.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace ledra;

#if GTEST_HAS_DEATH_TEST
namespace
{
/** A quit whose step never finishes: without the watchdog the process would
    end with status 7 much later. */
[[noreturn]] void quitThatHangs()
{
    // The child logs into the test's data folder (a child made by running
    // the test program again has a home of its own).
    setApplicationDataDirectoryForTests (juce::File (juce::SystemStats::getEnvironmentVariable ("LEDRA_WATCHDOG_TEST_HOME", {})));
    TrimmableFileLogger logger (getLogFile(), "=== watchdog ===", 131072);
    juce::Logger::setCurrentLogger (&logger);
    prepareQuitWatchdog();
    startQuitWatchdog();
    quitStep ("closing the JACK client");
    std::this_thread::sleep_for (std::chrono::seconds (30));
    std::_Exit (7);
}

/** The quit starts and reads the time it has left at once; then it hangs. */
[[noreturn]] void quitThatReadsItsBound()
{
    prepareQuitWatchdog();
    startQuitWatchdog();
    const int left = quitTimeLeftMs();

    // Two seconds from the start of the quit, never more.
    if (left > 2000)
    {
        std::fprintf (stderr, "%d ms left\n", left);
        std::_Exit (3);
    }

    std::this_thread::sleep_for (std::chrono::seconds (30));
    std::_Exit (7);
}
} // namespace

// A quit that hangs in a step still ends the process, with the status of a
// finished quit, and the log says which step it was stuck in.
TEST (QuitWatchdog, EndsAQuitThatHangsAndNamesTheStep)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    getLogFile().deleteFile();

    // Set by the parent; the child runs this test again up to the death, and inherits it.
    if (juce::SystemStats::getEnvironmentVariable ("LEDRA_WATCHDOG_TEST_HOME", {}).isEmpty())
    {
        const auto home = getDataFolder().getParentDirectory().getFullPathName();
#if JUCE_WINDOWS
        _putenv_s ("LEDRA_WATCHDOG_TEST_HOME", home.toRawUTF8());
#else
        setenv ("LEDRA_WATCHDOG_TEST_HOME", home.toRawUTF8(), 1);
#endif
    }

    EXPECT_EXIT (quitThatHangs(), ::testing::ExitedWithCode (0), "");

    const auto lines = testenv::loggedLines();
    const auto warning = juce::String ("WARNING: quit not finished after 2000 ms, in: closing the JACK client; ending now");
    EXPECT_TRUE (lines.contains (warning)) << lines.joinIntoString ("\n");
}

// The bound runs from the start of the quit and is two seconds long.
TEST (QuitWatchdog, TheBoundIsTwoSecondsFromTheStartOfTheQuit)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT (quitThatReadsItsBound(), ::testing::ExitedWithCode (0), "");
}
#endif
