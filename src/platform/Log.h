#pragma once

#include <juce_core/juce_core.h>

/** The log file: "Ledra Launchpad Mini MK3.log" in the program's folder of the
    user's application data directory. The only place the path is composed. */
juce::File getLogFile();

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

/** Cuts the log to its last maxBytes at the next line break, serialised with
    the writes of the installed logger. */
void trimLog (juce::int64 maxBytes);

/** The program's file logger: JUCE's, with a lock shared by the writes and the
    size trim, so a trim never replaces the file under a line being written. */
class TrimmableFileLogger : public juce::FileLogger
{
public:
    TrimmableFileLogger (const juce::File& file, const juce::String& welcomeMessage, juce::int64 maxInitialFileSizeBytes);

    void logMessage (const juce::String& message) override;

    void trim (juce::int64 maxBytes);

private:
    juce::CriticalSection fileLock;
};
