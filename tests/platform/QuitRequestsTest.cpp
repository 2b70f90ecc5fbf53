#include "platform/QuitRequests.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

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
#endif
