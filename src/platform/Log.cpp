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

#include <cerrno>
#include <cstdio>
#include <cstring>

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

namespace
{
    /** appendToFile, with the system's reason when it fails; empty when it worked. */
    juce::String appendOrSayWhy (const juce::File& file, const char* data, size_t size)
    {
#if JUCE_WINDOWS
        const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_APPEND_DATA,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

        if (handle == INVALID_HANDLE_VALUE)
            return "Windows error " + juce::String ((int) GetLastError());

        DWORD written = 0;
        const bool ok = WriteFile (handle, data, (DWORD) size, &written, nullptr) && written == (DWORD) size;
        const auto error = GetLastError();
        CloseHandle (handle);
        return ok ? juce::String() : "Windows error " + juce::String ((int) error);
#else
        // O_APPEND: a crash report appended meanwhile is never written over.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

        if (fd < 0)
            return std::strerror (errno);

        const auto written = ::write (fd, data, size);
        const auto error = errno;
        ::close (fd);

        if (written == (ssize_t) size)
            return {};

        return written < 0 ? juce::String (std::strerror (error)) : juce::String ("the line was cut short");
#endif
    }
} // namespace

bool appendToFile (const juce::File& file, const char* data, size_t size)
{
    return appendOrSayWhy (file, data, size).isEmpty();
}

bool logIsKept() noexcept
{
    const auto* logger = dynamic_cast<const TrimmableFileLogger*> (juce::Logger::getCurrentLogger());
    return logger == nullptr || logger->isKept();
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

    // JUCE's logger wrote the banner without saying whether it could.
    if (const auto why = appendOrSayWhy (file, "", 0); why.isNotEmpty())
    {
        const juce::ScopedLock lock (fileLock);
        notKept (why);
    }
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

    if (! isKept())
        tryAgain();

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
    // Until the next size check, a file that failed is not tried again.
    if (! isKept())
    {
        ++linesLost;
        return;
    }

    const auto text = line + juce::newLine;

    if (const auto why = appendOrSayWhy (getLogFile(), text.toRawUTF8(), text.getNumBytesAsUTF8()); why.isNotEmpty())
    {
        notKept (why);
        ++linesLost;
    }
}

void TrimmableFileLogger::notKept (const juce::String& reason)
{
    kept.store (false, std::memory_order_relaxed);
    linesLost = 0;
    lostSince = logLinePrefix (juce::Time::getCurrentTime()).trimEnd();

    // Nowhere else to say it: the log is what cannot be written.
    const auto text = juce::String (product::fileStem) + ": the log \"" + getLogFile().getFullPathName() + "\" cannot be written (" + reason + "): it is not being kept; trying again every minute\n";
    std::fputs (text.toRawUTF8(), stderr);
    std::fflush (stderr);
}

void TrimmableFileLogger::tryAgain()
{
    const auto& file = getLogFile();
    file.getParentDirectory().createDirectory();
    const auto line = logLinePrefix (juce::Time::getCurrentTime()) + "NOTE: the log is kept again; lines not written since " + lostSince + ": " + juce::String (linesLost) + juce::newLine;

    if (appendOrSayWhy (file, line.toRawUTF8(), line.getNumBytesAsUTF8()).isNotEmpty())
        return;

    kept.store (true, std::memory_order_relaxed);
    lastText.clear();
    std::fputs ((juce::String (product::fileStem) + ": the log \"" + file.getFullPathName() + "\" is being kept again\n").toRawUTF8(), stderr);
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
