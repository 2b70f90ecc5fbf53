#include "platform/CrashReport.h"

#include "platform/Log.h"
#include "platform/MidiRing.h"
#include "platform/StackTrace.h"

#include <atomic>
#include <cstring>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

namespace
{
// Prepared by armCrashReport, read by the handler. Static storage: there
// from the start, never freed.
char reportStorage[96 * 1024];
MidiRing::Copy ringCopy;
std::atomic<long> utcOffsetSeconds {0};
std::atomic<bool> armed {false};

#if JUCE_WINDOWS
wchar_t logPath[32768];
#else
char logPath[4096];
#endif

/** "hh:mm:ss.mmm  " of the local time, as logLine writes it. */
void addTimePrefix (CrashText& text) noexcept
{
#if JUCE_WINDOWS
    SYSTEMTIME now {};
    GetLocalTime (&now);
    text.addDecimal (now.wHour, 2).add (':').addDecimal (now.wMinute, 2).add (':').addDecimal (now.wSecond, 2);
    text.add ('.').addDecimal (now.wMilliseconds, 3).add ("  ");
#else
    // localtime reads files and takes locks: the offset from UTC was taken at start.
    timespec now {};
    clock_gettime (CLOCK_REALTIME, &now);
    const auto seconds = (long long) now.tv_sec + utcOffsetSeconds.load (std::memory_order_relaxed);
    const auto ofDay = (std::uint64_t) (((seconds % 86400) + 86400) % 86400);
    text.addDecimal (ofDay / 3600, 2).add (':').addDecimal (ofDay / 60 % 60, 2).add (':').addDecimal (ofDay % 60, 2);
    text.add ('.').addDecimal ((std::uint64_t) now.tv_nsec / 1000000, 3).add ("  ");
#endif
}

void addStackAndRing (void* context, CrashText& text) noexcept
{
    std::uintptr_t frames[stacktrace::maxFrames];
    const auto count = stacktrace::crashFrames (context, frames, stacktrace::maxFrames);
    text.add ("Stack, innermost first:\r\n");

    for (int i = 0; i < count; ++i)
        stacktrace::describeFrame (i, frames[i], i > 0, text);

    copyMidiRing (ringCopy);
    MidiRing::describe (ringCopy, text, "\r\n");
}

/** Appends the report to the log in one write; a write cut short (a full
    disk) is taken back, so the log holds the report whole or not at all. */
void writeToLog (const char* data, size_t size) noexcept;

#if JUCE_WINDOWS
//==============================================================================
const char* exceptionName (DWORD code) noexcept
{
    switch (code)
    {
        case EXCEPTION_ACCESS_VIOLATION:
            return "EXCEPTION_ACCESS_VIOLATION";
        case EXCEPTION_STACK_OVERFLOW:
            return "EXCEPTION_STACK_OVERFLOW";
        case EXCEPTION_ILLEGAL_INSTRUCTION:
            return "EXCEPTION_ILLEGAL_INSTRUCTION";
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
            return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case EXCEPTION_BREAKPOINT:
            return "EXCEPTION_BREAKPOINT";
        case EXCEPTION_IN_PAGE_ERROR:
            return "EXCEPTION_IN_PAGE_ERROR";
        case EXCEPTION_PRIV_INSTRUCTION:
            return "EXCEPTION_PRIV_INSTRUCTION";
        default:
            return nullptr;
    }
}

void writeToLog (const char* data, size_t size) noexcept
{
    const auto file = CreateFileW (logPath, FILE_APPEND_DATA | FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

    if (file == INVALID_HANDLE_VALUE)
        return;

    LARGE_INTEGER before {};
    GetFileSizeEx (file, &before);
    DWORD written = 0;

    if (! WriteFile (file, data, (DWORD) size, &written, nullptr) || written != (DWORD) size)
    {
        SetFilePointerEx (file, before, nullptr, FILE_BEGIN);
        SetEndOfFile (file);
    }

    CloseHandle (file);
}

HANDLE deadlineStart = nullptr;
constexpr DWORD deadlineMs = 3000;

DWORD WINAPI deadline (void*)
{
    WaitForSingleObject (deadlineStart, INFINITE);
    Sleep (deadlineMs);
    TerminateProcess (GetCurrentProcess(), 3);
    return 0;
}

LONG WINAPI onUnhandledException (EXCEPTION_POINTERS* exception)
{
    static std::atomic<int> entries {0};
    static std::atomic<DWORD> reporting {0};

    if (entries.fetch_add (1) > 0)
    {
        // A fault inside the report ends the process; another thread's
        // waits for the first report, which ends it.
        if (reporting.load() == GetCurrentThreadId())
            return EXCEPTION_EXECUTE_HANDLER;

        Sleep (INFINITE);
    }

    reporting = GetCurrentThreadId();
    SetEvent (deadlineStart);

    const auto code = exception != nullptr && exception->ExceptionRecord != nullptr ? exception->ExceptionRecord->ExceptionCode : 0;
    CrashText text (reportStorage, sizeof (reportStorage));
    makeCrashReport ((int) code, exception != nullptr ? exception->ExceptionRecord : nullptr, exception, text);
    writeToLog (text.data(), text.size());
    return EXCEPTION_EXECUTE_HANDLER;
}

#else
//==============================================================================
const int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};
constexpr unsigned deadlineSeconds = 3;
constexpr size_t handlerStackBytes = 256 * 1024;

const char* signalName (int signal) noexcept
{
    switch (signal)
    {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        case SIGSYS:
            return "SIGSYS";
        case SIGTRAP:
            return "SIGTRAP";
        default:
            return nullptr;
    }
}

const char* codeName (int signal, int code) noexcept
{
    if (code == SI_USER)
        return "sent by a process";

    if (code == SI_TKILL)
        return "raised by a thread";

    if (signal == SIGSEGV)
        return code == SEGV_MAPERR ? "address not mapped" : code == SEGV_ACCERR ? "no access to the address"
                                                                                : nullptr;

    if (signal == SIGBUS)
        return code == BUS_ADRALN ? "misaligned address" : code == BUS_ADRERR ? "no such physical address"
                                                                              : nullptr;

    if (signal == SIGFPE)
        return code == FPE_INTDIV ? "integer divide by zero" : nullptr;

    if (signal == SIGILL)
        return code == ILL_ILLOPC ? "illegal opcode" : nullptr;

    return nullptr;
}

void writeToLog (const char* data, size_t size) noexcept
{
    const int fd = open (logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);

    if (fd >= 0)
    {
        struct stat status
        {
        };
        const bool sized = fstat (fd, &status) == 0;
        size_t done = 0;

        while (done < size)
        {
            const auto written = write (fd, data + done, size - done);

            if (written <= 0)
                break;

            done += (size_t) written;
        }

        if (done != size && sized)
            (void) ftruncate (fd, status.st_size);

        close (fd);
    }

    // Also for whoever started the program from a terminal.
    (void) write (STDERR_FILENO, data, size);
}

/** Ends the process as the signal would have without our handler (exit
    status, core dump), however the signal came. */
/** The signal's default action back, and the signal let through on this thread. */
void restoreDefault (int signal) noexcept
{
    struct sigaction byDefault
    {
    };
    byDefault.sa_handler = SIG_DFL;
    sigemptyset (&byDefault.sa_mask);
    sigaction (signal, &byDefault, nullptr);

    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signal);
    pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
}

[[noreturn]] void endBy (int signal) noexcept
{
    restoreDefault (signal);
    raise (signal);
    _exit (128 + signal);
}

/** SIGALRM ends the process after the deadline, whatever the report is stuck in. */
void startDeadline() noexcept
{
    restoreDefault (SIGALRM);
    alarm (deadlineSeconds);
}

void onFatalSignal (int signal, siginfo_t* info, void* context)
{
    static std::atomic<int> entries {0};
    static std::atomic<pid_t> reporting {0};
    const auto self = gettid();

    if (entries.fetch_add (1) > 0)
    {
        if (reporting.load() == self)
        {
            // The report itself faulted: say so in the fewest steps, and end.
            static const char note[] = "*** FATAL CRASH *** (a second fault while the report was made)\r\n";
            writeToLog (note, sizeof (note) - 1);
            endBy (signal);
        }

        // Another thread crashed too: the first report ends the process.
        for (;;)
            pause();
    }

    reporting = self;
    startDeadline();

    CrashText text (reportStorage, sizeof (reportStorage));
    makeCrashReport (signal, info, context, text);
    writeToLog (text.data(), text.size());
    endBy (signal);
}
#endif
} // namespace

void makeCrashReport (int signalOrCode, const void* details, void* context, CrashText& text) noexcept
{
    if (const auto repeats = logRepeatsNotWritten(); repeats > 0)
    {
        addTimePrefix (text);
        text.add ("\xe2\x80\xa6 (repeated ").addDecimal ((std::uint64_t) repeats).add (" times)\r\n");
    }

    addTimePrefix (text);
    text.add ("*** FATAL CRASH *** ");

#if JUCE_WINDOWS
    const auto code = (DWORD) signalOrCode;
    const auto* record = static_cast<const EXCEPTION_RECORD*> (details);

    if (const auto* name = exceptionName (code))
        text.add (name);
    else
        text.add ("exception 0x").addHex (code, 8);

    if (record != nullptr)
    {
        text.add (" at 0x").addHex ((std::uintptr_t) record->ExceptionAddress);

        if (code == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2)
            text.add (record->ExceptionInformation[0] == 1 ? " writing 0x" : " reading 0x").addHex (record->ExceptionInformation[1]);
    }

    text.add (" on thread ").addDecimal (GetCurrentThreadId()).add ("\r\n");
#else
    const auto* info = static_cast<const siginfo_t*> (details);

    if (const auto* name = signalName (signalOrCode))
        text.add (name);
    else
        text.add ("signal ").addDecimal ((std::uint64_t) signalOrCode);

    if (info != nullptr)
    {
        if (const auto* what = codeName (signalOrCode, info->si_code))
            text.add (" (").add (what).add (")");

        if (info->si_code > 0 && (signalOrCode == SIGSEGV || signalOrCode == SIGBUS || signalOrCode == SIGILL || signalOrCode == SIGFPE))
            text.add (" at 0x").addHex ((std::uintptr_t) info->si_addr);
    }

    char threadName[17] {};
    prctl (PR_GET_NAME, threadName);
    text.add (" on thread \"").add (threadName).add ("\" (").addDecimal ((std::uint64_t) gettid()).add (")\r\n");
#endif

    addStackAndRing (context, text);

    if (text.truncated())
    {
        // Room for the end, so a reader knows the report was cut and not torn.
        text.cutTo (text.size() > 64 ? text.size() - 64 : 0);
        text.add ("\r\n(report cut short)\r\n");
    }

    text.add ("*** END OF CRASH REPORT ***\r\n");
}

void prepareThreadForCrashReport()
{
#if JUCE_WINDOWS
    // Room left on the stack after an overflow, for the exception filter.
    ULONG guarantee = 128 * 1024;
    SetThreadStackGuarantee (&guarantee);
#else
    stack_t existing {};

    if (sigaltstack (nullptr, &existing) == 0 && existing.ss_sp != nullptr && (existing.ss_flags & SS_DISABLE) == 0)
        return;

    void* memory = mmap (nullptr, handlerStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (memory == MAP_FAILED)
        return;

    stack_t handlerStack {};
    handlerStack.ss_sp = memory;
    handlerStack.ss_size = handlerStackBytes;
    sigaltstack (&handlerStack, nullptr);
#endif
}

void armCrashReport()
{
    stacktrace::prepare();
    prepareThreadForCrashReport();

#if JUCE_WINDOWS
    getLogFile().getFullPathName().copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (logPath), sizeof (logPath));

    if (! armed.exchange (true))
    {
        deadlineStart = CreateEventW (nullptr, TRUE, FALSE, nullptr);
        CloseHandle (CreateThread (nullptr, 64 * 1024, deadline, nullptr, 0, nullptr));
        SetUnhandledExceptionFilter (onUnhandledException);
    }
#else
    getLogFile().getFullPathName().copyToUTF8 (logPath, sizeof (logPath));
    utcOffsetSeconds = juce::Time::getCurrentTime().getUTCOffsetSeconds();

    if (armed.exchange (true))
        return;

    struct sigaction action
    {
    };
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset (&action.sa_mask);

    for (const auto signal : fatalSignals)
        sigaction (signal, &action, nullptr);
#endif
}
