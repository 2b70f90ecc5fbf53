#include "platform/Log.h"

#include "platform/ProductName.h"

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace ledra
{

namespace
{
    const char* const dataFolderName = product::fileStem;

    juce::File& applicationDataDirectoryOverride()
    {
        static juce::File directory;
        return directory;
    }

    constexpr int prefixLength = 14; // "hh:mm:ss.mmm  "

    /** The time prefix logLine gives a line, if it has one. */
    bool hasTimePrefix (const juce::String& line)
    {
        if (line.length() < prefixLength)
            return false;

        for (int i = 0; i < prefixLength; ++i)
        {
            const auto c = line[i];
            const bool expected = i == 2 || i == 5 ? c == ':'
                                  : i == 8         ? c == '.'
                                  : i >= 12        ? c == ' '
                                                   : juce::CharacterFunctions::isDigit (c);

            if (! expected)
                return false;
        }

        return true;
    }

    juce::File olderLogFor (const juce::File& log)
    {
        return log.getSiblingFile (log.getFileNameWithoutExtension() + ".old" + log.getFileExtension());
    }

    // The counter of the logger that writes the log, for the crash report.
    std::atomic<std::atomic<int>*> activeRepeats {nullptr};

    /** The current log becomes the older log, replacing the one before. */
    void moveToOlderLog (const juce::File& log)
    {
        log.moveFileTo (olderLogFor (log));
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
    return getDataFolder().getChildFile (juce::String (product::fileStem) + ".log");
}

juce::File getOlderLogFile()
{
    return olderLogFor (getLogFile());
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
    {
        logger->trim (maxBytes);
    }
    else
    {
        const auto log = getLogFile();

        if (log.getSize() > maxBytes)
            moveToOlderLog (log);
    }
}

int logRepeatsNotWritten() noexcept
{
    const auto* counter = activeRepeats.load();
    return counter != nullptr ? counter->load (std::memory_order_relaxed) : 0;
}

bool appendToFile (const juce::File& file, const char* data, size_t size)
{
#if JUCE_WINDOWS
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_APPEND_DATA,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return false;

    DWORD written = 0;
    const bool ok = WriteFile (handle, data, (DWORD) size, &written, nullptr) && written == (DWORD) size;
    CloseHandle (handle);
    return ok;
#else
    // O_APPEND: a crash report appended meanwhile is never written over.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    const auto written = ::write (fd, data, size);
    ::close (fd);
    return written == (ssize_t) size;
#endif
}

//==============================================================================
namespace
{
    juce::File rotatedIfOver (const juce::File& file, juce::int64 limitBytes)
    {
        if (limitBytes >= 0 && file.getSize() > limitBytes)
            moveToOlderLog (file);

        return file;
    }
} // namespace

TrimmableFileLogger::TrimmableFileLogger (const juce::File& file, const juce::String& welcomeMessage, juce::int64 startLimitBytes)
    : juce::FileLogger (rotatedIfOver (file, startLimitBytes), welcomeMessage, -1)
{
    activeRepeats = &repeats;
}

TrimmableFileLogger::~TrimmableFileLogger()
{
    auto* mine = &repeats;
    activeRepeats.compare_exchange_strong (mine, nullptr);
    const juce::ScopedLock lock (fileLock);
    writeRepeats();
}

void TrimmableFileLogger::logMessage (const juce::String& message)
{
    const juce::ScopedLock lock (fileLock);

    // A flood of one line (a host asking the same question every cycle)
    // would otherwise push out the history that explains it.
    if (hasTimePrefix (message))
    {
        const auto text = message.substring (prefixLength);

        if (text == lastText)
        {
            lastPrefix = message.substring (0, prefixLength);
            repeats.fetch_add (1, std::memory_order_relaxed);
            return;
        }

        writeRepeats();
        lastText = text;
    }
    else
    {
        writeRepeats();
        lastText.clear();
    }

    writeLine (message);
}

void TrimmableFileLogger::trim (juce::int64 maxBytes)
{
    const juce::ScopedLock lock (fileLock);
    writeRepeats();
    const auto& file = getLogFile(); // this logger's file

    if (file.getSize() <= maxBytes)
        return;

    moveToOlderLog (file);
    lastText.clear();
    writeLine ("Log continued: " + juce::Time::getCurrentTime().toString (true, true) + "; the earlier part is in \"" + olderLogFor (file).getFileName() + "\"");
}

void TrimmableFileLogger::writeOutRepeats()
{
    const juce::ScopedLock lock (fileLock);
    writeRepeats();
}

void TrimmableFileLogger::writeLine (const juce::String& line)
{
    const auto text = line + juce::newLine;
    appendToFile (getLogFile(), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void TrimmableFileLogger::writeRepeats()
{
    const auto count = repeats.exchange (0, std::memory_order_relaxed);

    if (count <= 0)
        return;

    writeLine (lastPrefix + juce::String::fromUTF8 ("\xe2\x80\xa6 (repeated ") + juce::String (count) + " times)");
    lastText.clear(); // the line comes whole again before its next count
}

} // namespace ledra
