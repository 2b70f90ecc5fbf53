#pragma once

#include <juce_core/juce_core.h>

/** The current thread's stack, one line a frame whose symbol resolves:
    "index: module: symbol + 0xoffset" and CR LF; the others are left out. */
juce::String describeStack();

/** The stack of a crash, in the same form. On Windows it starts at the
    faulting instruction of the exception the crash handler was given (the
    handler runs on top of the system's exception dispatch); elsewhere the
    handler runs on the crashing thread, so it is that thread's stack. */
juce::String describeCrashStack (void* platformExceptionInfo);
