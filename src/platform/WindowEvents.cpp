// The X11 declarations JUCE keeps behind this switch; nothing else of ours
// needs them, so they stay in this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/WindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
// How a plugin's host runs JUCE's reader for a descriptor it watches itself.
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace ledra
{

bool deliverWaitingWindowEvents()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    int connection = -1;

    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;

        // Counts what Xlib holds and takes in what the connection has, without
        // waiting and without a request to the server.
        if (x11->xEventsQueued (display, QueuedAfterReading) <= 0)
            return false;

        connection = x11->xConnectionNumber (display);
    }

    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
#else
    return false;
#endif
}

} // namespace ledra
