#include "platform/QuitRequests.h"
#include "TestEnvironment.h"
#include "platform/QuitWatchdog.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace ledra;

#if JUCE_LINUX
#include <csignal>

// What the system sends when it wants the program gone (a logout, a shutdown
// of the computer, kill, Ctrl-C) comes to the message thread, named, once each.
TEST (QuitRequests, SignalsComeToTheMessageThreadByName)
{
    juce::StringArray heard;
    bool onMessageThread = true;
    watchQuitRequests ([&] (const char* why) {
        heard.add (why);
        onMessageThread &= juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    struct Case
    {
        int signal;
        const char* name;
    };

    for (const auto& c : {Case {SIGTERM, "SIGTERM"}, Case {SIGHUP, "SIGHUP"}, Case {SIGINT, "SIGINT"}})
    {
        const auto before = heard.size();
        ASSERT_EQ (std::raise (c.signal), 0);
        ASSERT_TRUE (testenv::runUntil ([&] { return heard.size() > before; })) << c.name;
        EXPECT_EQ (heard[before], c.name);
    }

    testenv::pump (50);
    EXPECT_EQ (heard.size(), 3) << heard.joinIntoString (", ");
    EXPECT_TRUE (onMessageThread);
}

#if GTEST_HAS_DEATH_TEST
namespace
{
/** SIGTERM while the message thread is stuck: it never gets back to its loop
    to run the quit. */
[[noreturn]] void signalWithTheMessageThreadStuck()
{
    prepareQuitWatchdog();
    watchQuitRequests ([] (const char*) {});
    std::raise (SIGTERM);
    std::this_thread::sleep_for (std::chrono::seconds (30));
    std::_Exit (7);
}
} // namespace

// The signal itself starts the quit's bound: the process ends, with the
// status of a finished quit, though the message thread never answers.
TEST (QuitRequests, ASignalEndsTheProgramEvenWithTheMessageThreadStuck)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT (signalWithTheMessageThreadStuck(), ::testing::ExitedWithCode (0), "");
}
#endif
#endif
