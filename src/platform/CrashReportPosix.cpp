#include "platform/CrashReport.h"

#include "platform/CrashPlatform.h"
#include "platform/Log.h"

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS

#include <atomic>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace ledra
{

namespace
{
    // Prepared by armCrashReport, read by the handler. Static storage: there
    // from the start, never freed.
    char reportStorage[96 * 1024];
    std::atomic<bool> armed {false};
    char logPath[4096];
    std::atomic<long> utcOffsetSeconds {0};

    /** Appends the report to the log in one write; a write cut short (a full
        disk) is taken back, so the log holds the report whole or not at all. */
    void writeToLog (const char* data, size_t size) noexcept;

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
} // namespace

namespace crashplatform
{
    void addTimePrefix (CrashText& text) noexcept
    {
        // localtime reads files and takes locks: the offset from UTC was taken at start.
        timespec now {};
        clock_gettime (CLOCK_REALTIME, &now);
        const auto seconds = (long long) now.tv_sec + utcOffsetSeconds.load (std::memory_order_relaxed);
        const auto ofDay = (std::uint64_t) (((seconds % 86400) + 86400) % 86400);
        text.addDecimal (ofDay / 3600, 2).add (':').addDecimal (ofDay / 60 % 60, 2).add (':').addDecimal (ofDay % 60, 2);
        text.add ('.').addDecimal ((std::uint64_t) now.tv_nsec / 1000000, 3).add ("  ");
    }

    void addCause (int signalOrCode, const void* details, CrashText& text) noexcept
    {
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
    }

    void install()
    {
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
    }
} // namespace crashplatform

void prepareThreadForCrashReport()
{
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
}

} // namespace ledra

#endif
