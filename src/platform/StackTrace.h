#pragma once

#include "platform/CrashText.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace ledra
{

/** Stacks for the crash report, walked and named inside a crash handler:
    everything that needs memory, files or the loader is done once at start
    by prepareStackNames, and the rest only reads what is already there.

    Frames are named from symbol tables: the program's own from the symbol
    table the linker leaves in its file (all its functions, whatever their
    visibility; mapped at start), the libraries' from their export tables in
    memory; C++ names are demangled by the GCC runtime's demangler that uses
    no heap. Lines read "index: module: symbol + 0xoffset"; a frame no
    symbol covers reads "index: module + 0xoffset" (the offset into the
    module, for looking it up later), one outside every module
    "index: 0xaddress". */
namespace stacktrace
{
    constexpr int maxFrames = 128;

    /** Prepares what walking and naming need. Call once at start, before any
        crash handler can run; not from a handler. */
    void prepare();

    /** The stack of a crash, innermost first, starting at the instruction that
        faulted: on Linux the signal handler's third argument (a ucontext_t),
        on Windows the EXCEPTION_POINTERS the exception filter was given. The
        first frame is that instruction, the others are return addresses.
        Safe in a signal handler once prepared. */
    int crashFrames (void* platformContext, std::uintptr_t* frames, int maxCount) noexcept;

    /** The current thread's stack from the caller of this function, innermost first. */
    int currentFrames (std::uintptr_t* frames, int maxCount) noexcept;

    /** One frame's line, with CR LF. A return address is looked up one byte
        back, inside the call it returns from. Safe in a signal handler once
        prepared. */
    void describeFrame (int index, std::uintptr_t address, bool isReturnAddress, CrashText& text) noexcept;

    /** One frame's line as the platform parts write it: "index: module: symbol
        + 0xoffset", the module and the symbol left out when null. Safe in a
        signal handler. */
    void addFrameLine (int index, const char* module, const char* symbol, std::uintptr_t offset, CrashText& text) noexcept;

    /** A C++ symbol demangled ("_ZN…" to "ns::f(int)"), others as they are.
        Uses no heap; safe in a signal handler. */
    void addDemangled (const char* symbol, CrashText& text) noexcept;
} // namespace stacktrace

/** The current thread's stack, one line a frame as above. */
juce::String describeStack();

} // namespace ledra
