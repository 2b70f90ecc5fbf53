#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace ledra
{

/** A steady tick on the message thread, for the window's device clock.

    On Linux it is a timer descriptor the message loop watches: through
    JUCE's timer thread every tick costs a wake-up of that thread, a posted
    message and a hand-back, which at 125 ticks a second was about a third of
    what the idle program cost. Elsewhere (or when the descriptor cannot be
    made) it is a juce::Timer. Like a JUCE
    timer it never catches up: ticks missed while the message thread was
    busy are not delivered late as a burst. */
class WindowTick
{
public:
    explicit WindowTick (std::function<void()> onTick);
    ~WindowTick();

    void start (int periodMs);
    void stop();

    bool isRunning() const noexcept { return periodMs > 0; }
    int getPeriodMs() const noexcept { return periodMs; }

private:
    std::function<void()> onTick;
    int periodMs = 0;
    int descriptor = -1;

    struct Timer : juce::Timer
    {
        explicit Timer (WindowTick& t)
            : tick (t) {}
        void timerCallback() override { tick.onTick(); }
        WindowTick& tick;
    };
    Timer timer {*this};

    bool startDescriptor (int newPeriodMs);

    JUCE_DECLARE_NON_COPYABLE (WindowTick)
};

} // namespace ledra
