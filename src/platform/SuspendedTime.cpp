#include "platform/SuspendedTime.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

double millisecondsSuspended()
{
#if defined(_WIN32)
    // The tick count runs on through sleep; the unbiased interrupt time does not.
    ULONGLONG unbiased = 0;

    if (! QueryUnbiasedInterruptTime (&unbiased))
        return -1.0;

    return (double) GetTickCount64() - (double) unbiased / 10000.0;
#elif defined(__linux__)
    // CLOCK_BOOTTIME counts time suspended; CLOCK_MONOTONIC does not.
    timespec boot {}, monotonic {};

    if (clock_gettime (CLOCK_BOOTTIME, &boot) != 0 || clock_gettime (CLOCK_MONOTONIC, &monotonic) != 0)
        return -1.0;

    return (double) (boot.tv_sec - monotonic.tv_sec) * 1000.0 + (double) (boot.tv_nsec - monotonic.tv_nsec) / 1.0e6;
#else
    return -1.0;
#endif
}
