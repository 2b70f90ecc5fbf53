#include "platform/Log.h"

namespace
{
const char* const dataFolderName = "Ledra Launchpad Mini MK3";

juce::File& applicationDataDirectoryOverride()
{
    static juce::File directory;
    return directory;
}
} // namespace

juce::File getDataFolder()
{
    const auto& moved = applicationDataDirectoryOverride();
    const auto parent = moved != juce::File() ? moved
                                              : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    return parent.getChildFile (dataFolderName);
}

void setApplicationDataDirectoryForTests (const juce::File& directory)
{
    applicationDataDirectoryOverride() = directory;
}

juce::File getLogFile()
{
    return getDataFolder().getChildFile ("Ledra Launchpad Mini MK3.log");
}

juce::String logLinePrefix (const juce::Time& time)
{
    return juce::String::formatted ("%02d:%02d:%02d.%03d  ",
                                    time.getHours(),
                                    time.getMinutes(),
                                    time.getSeconds(),
                                    time.getMilliseconds());
}

void logLine (const juce::String& text)
{
    juce::Logger::writeToLog (logLinePrefix (juce::Time::getCurrentTime()) + text);
}

void trimLog (juce::int64 maxBytes)
{
    if (auto* logger = dynamic_cast<TrimmableFileLogger*> (juce::Logger::getCurrentLogger()))
        logger->trim (maxBytes);
    else
        juce::FileLogger::trimFileSize (getLogFile(), maxBytes);
}

TrimmableFileLogger::TrimmableFileLogger (const juce::File& file, const juce::String& welcomeMessage, juce::int64 maxInitialFileSizeBytes)
    : juce::FileLogger (file, welcomeMessage, maxInitialFileSizeBytes)
{
}

void TrimmableFileLogger::logMessage (const juce::String& message)
{
    const juce::ScopedLock lock (fileLock);
    juce::FileLogger::logMessage (message);
}

void TrimmableFileLogger::trim (juce::int64 maxBytes)
{
    const juce::ScopedLock lock (fileLock);
    trimFileSize (getLogFile(), maxBytes);
}
