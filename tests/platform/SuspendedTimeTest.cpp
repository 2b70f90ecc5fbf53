#include "platform/SuspendedTime.h"

#include <gtest/gtest.h>

using namespace ledra;

#if defined(__linux__)
#include <time.h>

namespace
{
double readMs (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}
} // namespace
#endif

// The real clocks, as the window reads them: time suspended is never below
// zero (the device watch takes that for "cannot tell"), on a machine that
// never slept as on one that did.
TEST (SuspendedTime, TheRealClockIsNeverBelowZero)
{
    for (int i = 0; i < 100000; ++i)
    {
        const auto suspended = millisecondsSuspended();
        ASSERT_GE (suspended, 0.0) << "call " << i;
    }
}

#if defined(__linux__)
// Time suspended is CLOCK_BOOTTIME less CLOCK_MONOTONIC (clock_gettime(2)):
// read around the call, the two clocks bound it from both sides.
TEST (SuspendedTime, IsBoottimeLessMonotonic)
{
    for (int i = 0; i < 1000; ++i)
    {
        const auto bootBefore = readMs (CLOCK_BOOTTIME);
        const auto monotonicBefore = readMs (CLOCK_MONOTONIC);
        const auto suspended = millisecondsSuspended();
        const auto monotonicAfter = readMs (CLOCK_MONOTONIC);
        const auto bootAfter = readMs (CLOCK_BOOTTIME);

        ASSERT_GE (suspended, bootBefore - monotonicAfter - 1.0e-6) << "call " << i;
        ASSERT_LE (suspended, bootAfter - monotonicBefore + 1.0e-6) << "call " << i;
    }
}
#endif
