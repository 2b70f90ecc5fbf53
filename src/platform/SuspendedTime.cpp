#include "platform/SuspendedTime.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace ledra
{

double millisecondsSuspended()
{
#if defined(_WIN32)
    // The tick count runs on through sleep; the unbiased interrupt time does
    // not. The tick count only moves every 10-16 ms, so it may trail the
    // interrupt time read just before it: a sleep is never shorter than nothing.
    ULONGLONG unbiased = 0;

    if (! QueryUnbiasedInterruptTime (&unbiased))
        return -1.0;

    const auto suspended = (double) GetTickCount64() - (double) unbiased / 10000.0;
    return suspended > 0.0 ? suspended : 0.0;
#elif defined(__linux__)
    // CLOCK_BOOTTIME counts time suspended; CLOCK_MONOTONIC does not. The
    // monotonic clock is read first: read second, it would be ahead by the
    // time between the reads, and on a machine never suspended the difference
    // would come out below zero, which means "cannot tell".
    timespec monotonic {}, boot {};

    if (clock_gettime (CLOCK_MONOTONIC, &monotonic) != 0 || clock_gettime (CLOCK_BOOTTIME, &boot) != 0)
        return -1.0;

    return (double) (boot.tv_sec - monotonic.tv_sec) * 1000.0 + (double) (boot.tv_nsec - monotonic.tv_nsec) / 1.0e6;
#else
    return -1.0;
#endif
}

} // namespace ledra
