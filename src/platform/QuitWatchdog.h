#pragma once

namespace ledra
{

/** A bound on quitting. Once the quit has started, the process ends within
    quitBoundMs whatever shutdown still waits for (a JACK server that stopped
    answering, a device driver): the log then says which step it was in
    ("WARNING: quit not finished after 2000 ms, in: <step>; ending now") and
    the process ends with status 0, as a finished quit would.

    The watchdog's thread is made at start, so starting the bound costs
    nothing that can fail or wait, and is safe in a signal handler. Steps
    that wait on another process name themselves with quitStep and may bound
    their own waits by quitTimeLeftMs. */
constexpr int quitBoundMs = 2000;

/** Makes the watchdog's thread; once, at start. */
void prepareQuitWatchdog();

/** The quit has started: the bound runs from now. Only the first call
    counts. Safe in a signal handler. */
void startQuitWatchdog() noexcept;

/** Names the step of shutdown now running, for the log should the bound
    pass in it. A string that lives for the whole run (a literal). Safe in a
    signal handler. */
void quitStep (const char* what) noexcept;

/** Milliseconds left before the bound; quitBoundMs before the quit starts. */
int quitTimeLeftMs() noexcept;

} // namespace ledra
