#pragma once

#include <juce_core/juce_core.h>

namespace ledra
{

/** The log file: "Ledra Launchpad Mini MK3.log" in the program's folder of the
    user's application data directory. The only place the path is composed. */
juce::File getLogFile();

/** The log as it was before it last grew too large: "Ledra Launchpad Mini
    MK3.old.log" beside the log. One older file is kept, never more. */
juce::File getOlderLogFile();

/** The program's data folder, which holds the log and both settings files. */
juce::File getDataFolder();

/** Puts the data folder inside the given directory instead of the user's
    application data directory, for the rest of the process; an empty File
    puts it back. Tests give each process its own this way (on Windows the
    application data directory cannot be moved from outside); the program
    never calls it. Call it before any other thread uses the log. */
void setApplicationDataDirectoryForTests (const juce::File& directory);

/** "%02d:%02d:%02d.%03d  " for a local time. */
juce::String logLinePrefix (const juce::Time& time);

/** Writes one line with the local time prefix. Usable from any thread. */
void logLine (const juce::String& text);

/** Keeps the log under maxBytes: a larger log becomes the older log
    (replacing the one before) and a new log starts. Serialised with the
    writes of the installed logger, whose count of repeated lines is written
    out first. */
void trimLog (juce::int64 maxBytes);

/** The installed logger's repeats of its last line not yet written out (the
    crash report writes them). Safe in a signal handler. */
int logRepeatsNotWritten() noexcept;

/** Appends bytes to a file with one write at its end, however other writers
    have moved it meanwhile. False when it could not. */
bool appendToFile (const juce::File& file, const char* data, size_t size);

/** False while the installed logger cannot write its file (see
    TrimmableFileLogger); true without one. Any thread. */
bool logIsKept() noexcept;

/** The program's file logger: JUCE's, with a lock shared by the writes and
    the size check, so a rotation never moves the file under a line being
    written. A line that only repeats the one before it (the time aside) is
    counted instead of written; the count goes out as "… (repeated N times)"
    before the next different line, at each size check and at the end.
    A file it cannot write (its folder read-only, its path a folder) is said
    once on stderr with the path and the reason; the lines are dropped, and
    each size check tries the file again. */
class TrimmableFileLogger : public juce::FileLogger
{
public:
    /** A log already over startLimitBytes becomes the older log first. */
    TrimmableFileLogger (const juce::File& file, const juce::String& welcomeMessage, juce::int64 startLimitBytes);
    ~TrimmableFileLogger() override;

    void logMessage (const juce::String& message) override;

    void trim (juce::int64 maxBytes);

    /** Writes out the count of repeats now. */
    void writeOutRepeats();

    /** Repeats of the last line not yet written out; read by the crash report. */
    int repeatsNotWritten() const noexcept { return repeats.load (std::memory_order_relaxed); }

    /** False from a write that failed until a size check writes again. */
    bool isKept() const noexcept { return kept.load (std::memory_order_relaxed); }

private:
    void writeLine (const juce::String& line);
    void writeRepeats();
    void notKept (const juce::String& reason);
    void tryAgain();

    juce::CriticalSection fileLock;
    juce::String lastText;
    juce::String lastPrefix;
    std::atomic<int> repeats {0};
    std::atomic<bool> kept {true};
    int linesLost = 0;
    juce::String lostSince;
};

} // namespace ledra
