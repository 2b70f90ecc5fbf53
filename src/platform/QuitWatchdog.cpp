#include "platform/QuitWatchdog.h"

#include "platform/Log.h"

#include <atomic>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>
#endif

namespace ledra
{

namespace
{
    std::atomic<bool> ready {false}, started {false};
    std::atomic<const char*> currentStep {"quitting"};
    std::atomic<long long> deadlineMs {0};
    juce::File logFile;

    long long nowMs() noexcept
    {
#if JUCE_WINDOWS
        return (long long) GetTickCount64();
#else
        timespec now {};
        clock_gettime (CLOCK_MONOTONIC, &now);
        return (long long) now.tv_sec * 1000 + now.tv_nsec / 1000000;
#endif
    }

    [[noreturn]] void endNow()
    {
        // Straight to the file: the logger's lock may be held by the step that hangs.
        const auto line = logLinePrefix (juce::Time::getCurrentTime()) + "WARNING: quit not finished after " + juce::String (quitBoundMs) + " ms, in: " + juce::String::fromUTF8 (currentStep.load()) + "; ending now" + juce::newLine;
        appendToFile (logFile, line.toRawUTF8(), line.getNumBytesAsUTF8());

#if JUCE_WINDOWS
        TerminateProcess (GetCurrentProcess(), 0);
        ExitProcess (0);
#else
        _exit (0);
#endif
    }

#if JUCE_WINDOWS
    HANDLE startEvent = nullptr;

    DWORD WINAPI watch (void*)
    {
        WaitForSingleObject (startEvent, INFINITE);

        for (auto left = deadlineMs.load() - nowMs(); left > 0; left = deadlineMs.load() - nowMs())
            Sleep ((DWORD) left);

        endNow();
    }
#else
    sem_t startSignal;

    void* watch (void*)
    {
        while (sem_wait (&startSignal) != 0)
        {
        }

        for (auto left = deadlineMs.load() - nowMs(); left > 0; left = deadlineMs.load() - nowMs())
        {
            const timespec pause {(time_t) (left / 1000), (long) (left % 1000) * 1000000};
            nanosleep (&pause, nullptr);
        }

        endNow();
    }
#endif
} // namespace

void prepareQuitWatchdog()
{
    static bool prepared = false;

    if (prepared)
        return;

    prepared = true;
    logFile = getLogFile();

#if JUCE_WINDOWS
    startEvent = CreateEventW (nullptr, TRUE, FALSE, nullptr);
    CloseHandle (CreateThread (nullptr, 64 * 1024, watch, nullptr, 0, nullptr));
#else
    sem_init (&startSignal, 0, 0);
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setdetachstate (&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    pthread_create (&thread, &attributes, watch, nullptr);
    pthread_attr_destroy (&attributes);
#endif

    ready = true;
}

void startQuitWatchdog() noexcept
{
    if (! ready.load() || started.exchange (true))
        return;

    deadlineMs = nowMs() + quitBoundMs;

#if JUCE_WINDOWS
    if (startEvent != nullptr)
        SetEvent (startEvent);
#else
    sem_post (&startSignal);
#endif
}

void quitStep (const char* what) noexcept
{
    currentStep = what;
}

int quitTimeLeftMs() noexcept
{
    if (! started.load())
        return quitBoundMs;

    const auto left = deadlineMs.load() - nowMs();
    return left > 0 ? (int) left : 0;
}

} // namespace ledra
