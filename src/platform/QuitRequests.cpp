// The X11 declarations JUCE keeps behind this switch, for the display's handler.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/QuitRequests.h"

#include "platform/Log.h"
#include "platform/QuitWatchdog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace ledra
{

#if JUCE_LINUX || JUCE_BSD
namespace
{
    std::function<void (const char*)> quitRequested;
    int wakeRead = -1, wakeWrite = -1;
    const int quitSignals[] = {SIGTERM, SIGHUP, SIGINT};

    const char* signalName (int signal) noexcept
    {
        return signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP"
                                                                : "SIGINT";
    }

    void onQuitSignal (int signal)
    {
        const auto savedErrno = errno;
        startQuitWatchdog();
        const auto byte = (unsigned char) signal;
        (void) ::write (wakeWrite, &byte, 1);
        errno = savedErrno;
    }

    void readQuitSignals (int fd)
    {
        unsigned char signal = 0;

        while (::read (fd, &signal, 1) == 1)
            if (quitRequested)
                quitRequested (signalName (signal));
    }

    // Xlib ends the process when its IO error handler returns, before JUCE or we
    // could give the Launchpad back; since libX11 1.7 the exit can be replaced.
    using IOErrorHandler = int (*) (::Display*);
    using IOErrorExitHandler = void (*) (::Display*, void*);
    using SetIOErrorExitHandler = void (*) (::Display*, IOErrorExitHandler, void*);
    IOErrorHandler juceIOErrorHandler = nullptr;

    int onDisplayLost (::Display* display)
    {
        startQuitWatchdog();
        logLine ("Display lost: quitting");

        if (quitRequested)
            quitRequested ("display lost");

        // JUCE's own stops the message loop; the program then quits as usual.
        return juceIOErrorHandler != nullptr ? juceIOErrorHandler (display) : 0;
    }

    void carryOnAfterDisplayLost (::Display*, void*)
    {
        // Xlib returns to its caller with the connection marked broken, and every
        // later call on it returns at once: shutdown runs without the display.
    }

    void watchDisplay()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr)
            return;

        juceIOErrorHandler = juce::X11Symbols::getInstance()->xSetIOErrorHandler (onDisplayLost);

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
        {
            if (auto* setExit = reinterpret_cast<SetIOErrorExitHandler> (dlsym (x11, "XSetIOErrorExitHandler")))
                setExit (display, carryOnAfterDisplayLost, nullptr);

            dlclose (x11);
        }
    }
} // namespace

void watchQuitRequests (std::function<void (const char* why)> quit)
{
    quitRequested = std::move (quit);

    if (wakeRead < 0)
    {
        int fds[2];

        if (pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        wakeRead = fds[0];
        wakeWrite = fds[1];
        juce::LinuxEventLoop::registerFdCallback (wakeRead, readQuitSignals);

        struct sigaction action
        {
        };
        action.sa_handler = onQuitSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);

        for (const auto signal : quitSignals)
            sigaction (signal, &action, nullptr);
    }

    watchDisplay();
}

#else
void watchQuitRequests (std::function<void (const char*)>)
{
}
#endif

} // namespace ledra
