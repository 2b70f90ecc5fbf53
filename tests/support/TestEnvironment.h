#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace testenv
{

/** Gives this process a fresh private home folder holding the log and
    settings folder (and HOME on Linux, the temporary folder on Windows), so
    tests never touch a user's files or each other's. */
juce::File useFreshHome();

/** useFreshHome for a test program's main: the folder goes when the program
    ends, so the many test processes of a run leave none behind. */
struct ScopedFreshHome
{
    ScopedFreshHome()
        : folder (useFreshHome()) {}
    ~ScopedFreshHome() { folder.deleteRecursively(); }
    const juce::File folder;
};

#if JUCE_WINDOWS
/** The temporary folder as Windows reports it (GetTempPathW). */
juce::File windowsTempFolder();
#endif

/** The current home folder's program data folder. */
juce::File dataFolder();

/** Reads the log file, with the count of repeated lines the logger still
    holds written out first; empty when it does not exist. */
juce::String readLog();

/** The log's lines that carry a time prefix, with the prefix removed; a line
    the log wrote once with "… (repeated N times)" comes N + 1 times. */
juce::StringArray loggedLines();

/** Index of the first logged line that starts with the prefix, from a start index; -1 if none. */
int findLine (const juce::StringArray& lines, const juce::String& prefix, int from = 0);

/** Points JACK clients of this process at a server that does not exist, so
    a JACK server someone else runs (the default one) is never met: without
    it a test would get a real audio device feeding the processor. */
void keepAwayFromJack();

/** Handles X errors as the program does: a test process is no JUCE
    application, so JUCE leaves Xlib's handler in place, which ends the
    process on a harmless late error (a window asked about after the window
    manager destroyed it). */
void ignoreXErrors();

/** Runs the message loop until the condition holds or the time runs out. */
bool runUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Runs the message loop for a while. */
void pump (int milliseconds);

/** Counts the heap allocations made on the calling thread while it is armed. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    long count() const;

    /** False in sanitizer builds, which keep their own allocator. */
    static bool available();

    /** True where malloc and its kin are counted as well as operator new
        (glibc); elsewhere only operator new is. */
    static bool seesMalloc();

private:
    long start = 0;
};

} // namespace testenv
