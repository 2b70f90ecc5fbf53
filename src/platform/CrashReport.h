#pragma once

#include "platform/CrashText.h"

namespace ledra
{

/** The crash report. When the program dies of a fault (on Linux SIGSEGV,
    SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS or SIGTRAP; on Windows an
    unhandled exception), one report goes to the end of the log in a single
    write, whole or not at all:

        hh:mm:ss.mmm  *** FATAL CRASH *** SIGSEGV (address not mapped) at 0x0 on thread "ledra" (4242)
        Stack, innermost first:
        0: ledra: ledra::AppEditor::timerCallback() + 0x0
        ...
        MIDI ring (last N of M inbound):
        ...
        *** END OF CRASH REPORT ***

    Then the process ends as the fault would have ended it.

    A crash can come at any moment, also inside the allocator holding its
    lock, so the handler allocates nothing, takes no lock and calls only what
    is safe in a signal handler (open, write, close, raise, _exit): the
    report's storage, the log's path, room for the copy of the inbound ring
    and the symbol tables are all prepared here. A handler that itself
    faults, or runs longer than three seconds, still ends the process. */
void armCrashReport();

/** Gives the calling thread a stack of its own for the crash handler, so
    that running out of stack on it is reported too. armCrashReport does it
    for the thread that calls it (the message thread). Not for signal handlers. */
void prepareThreadForCrashReport();

/** The report for a fault, as the handler writes it: signal (Linux) or
    exception code (Windows), the platform's fault details (siginfo_t* or
    EXCEPTION_RECORD*) and context (ucontext_t* or EXCEPTION_POINTERS*).
    Safe in a signal handler once armed. */
void makeCrashReport (int signalOrCode, const void* details, void* context, CrashText& text) noexcept;

} // namespace ledra
