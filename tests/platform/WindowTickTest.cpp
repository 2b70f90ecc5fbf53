#include "platform/WindowTick.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
void dispatchUntil (const std::function<bool()>& done)
{
    // Bounded by events, not by time: each pass waits for the next message.
    for (int i = 0; i < 2000 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
} // namespace

TEST (WindowTick, TicksOnTheMessageThreadUntilStopped)
{
    int ticks = 0;
    bool allOnMessageThread = true;
    WindowTick tick {[&] {
        ++ticks;
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    }};

    EXPECT_FALSE (tick.isRunning());
    tick.start (8);
    EXPECT_TRUE (tick.isRunning());
    EXPECT_EQ (tick.getPeriodMs(), 8);

    dispatchUntil ([&] { return ticks >= 5; });
    EXPECT_GE (ticks, 5);
    EXPECT_TRUE (allOnMessageThread);

    tick.stop();
    EXPECT_FALSE (tick.isRunning());
    const int atStop = ticks;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (ticks, atStop) << "a stopped clock does not tick";
}

// The output scheduler sends a bounded number of messages per tick; a clock
// that caught up after a stall would send a burst the Launchpad cannot take.
TEST (WindowTick, AStalledMessageThreadGetsOneTickNotABurst)
{
    int ticks = 0;
    bool stalled = false;
    WindowTick tick {[&] {
        ++ticks;

        if (! stalled)
        {
            stalled = true;
            juce::Thread::sleep (120); // fifteen periods
        }
    }};
    tick.start (8);

    dispatchUntil ([&] { return stalled; });
    ASSERT_TRUE (stalled);

    const int afterStall = ticks;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0); // one pass over what is pending
    EXPECT_LE (ticks - afterStall, 1);
}
