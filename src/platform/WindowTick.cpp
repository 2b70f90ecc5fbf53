#include "platform/WindowTick.h"

#if JUCE_LINUX || JUCE_BSD
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace ledra
{

WindowTick::WindowTick (std::function<void()> callback)
    : onTick (std::move (callback))
{
}

WindowTick::~WindowTick()
{
    stop();
}

void WindowTick::start (int newPeriodMs)
{
    stop();

    if (newPeriodMs <= 0)
        return;

    periodMs = newPeriodMs;

    if (! startDescriptor (newPeriodMs))
        timer.startTimer (newPeriodMs);
}

void WindowTick::stop()
{
    timer.stopTimer();
    periodMs = 0;

#if JUCE_LINUX || JUCE_BSD
    if (descriptor >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
        close (descriptor);
        descriptor = -1;
    }
#endif
}

bool WindowTick::startDescriptor ([[maybe_unused]] int newPeriodMs)
{
#if JUCE_LINUX || JUCE_BSD
    // Only a message loop that watches descriptors can deliver the ticks.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;

    descriptor = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

    if (descriptor < 0)
        return false;

    const timespec period {newPeriodMs / 1000, (long) (newPeriodMs % 1000) * 1000000L};
    const itimerspec schedule {period, period};

    if (timerfd_settime (descriptor, 0, &schedule, nullptr) != 0)
    {
        close (descriptor);
        descriptor = -1;
        return false;
    }

    juce::LinuxEventLoop::registerFdCallback (descriptor,
                                              [this] (int fd) {
                                                  // However many periods passed, one tick.
                                                  std::uint64_t expiries = 0;

                                                  if (read (fd, &expiries, sizeof (expiries)) == (ssize_t) sizeof (expiries))
                                                      onTick();
                                              });
    return true;
#else
    return false;
#endif
}

} // namespace ledra
