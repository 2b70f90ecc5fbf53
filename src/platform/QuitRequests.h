#pragma once

#include <functional>

namespace ledra
{

/** Turns the system's requests to end the program into one call on the
    message thread, the same as the window's close button makes: on Linux
    SIGTERM (kill, systemd, the computer shutting down), SIGHUP (the session
    or terminal gone: a logout), SIGINT (Ctrl-C), and the display's
    connection lost (X's IO error, also a logout). Each starts the quit
    watchdog at once, so a message thread that is stuck cannot hold the quit
    up past its bound. Windows asks through the window (WM_CLOSE, the
    session ending), which JUCE turns into systemRequestedQuit itself.

    Call once the main window is open (the display's handler goes after
    JUCE's own). quit gets what asked: "SIGTERM", "SIGHUP", "SIGINT" or
    "display lost". */
void watchQuitRequests (std::function<void (const char* why)> quit);

} // namespace ledra
