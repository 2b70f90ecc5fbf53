// Xlib's declarations, as JUCE exposes them, for reproducing the stuck event.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/WindowEvents.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
#include <poll.h>
#endif

using namespace ledra;

namespace
{
struct ClosableWindow : juce::Component
{
    void userTriedToCloseWindow() override { ++closeRequests; }
    int closeRequests = 0;
};
} // namespace

// The failure seen with a dialog opening under a slow build: the window
// manager's close request arrived while JUCE waited for a reply from the
// server, so it was read into Xlib's queue, and JUCE (which reads only when
// its connection becomes readable) left it there until the mouse moved.
TEST (WindowEvents, ACloseRequestReadInDuringAReplyIsDeliveredWithoutAnyOtherEvent)
{
#if ! JUCE_LINUX
    GTEST_SKIP() << "X11 only: Windows delivers window messages from its own queue";
#else
    ClosableWindow window;
    window.setBounds (0, 0, 120, 80);
    // Never mapped, so neither the window manager nor the server sends it
    // anything of its own: the only event is the one sent below.
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);

    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);
    const auto handle = (::Window) window.getPeer()->getNativeHandle();

    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        XEvent close {};
        close.xclient.type = ClientMessage;
        close.xclient.display = display;
        close.xclient.window = handle;
        close.xclient.message_type = x11->xInternAtom (display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = (long) x11->xInternAtom (display, "WM_DELETE_WINDOW", False);
        close.xclient.data.l[1] = CurrentTime;
        x11->xSendEvent (display, handle, False, NoEventMask, &close);
        // Any call that waits for the server's reply reads the close in.
        x11->xSync (display, False);
    }

    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        ASSERT_GT (x11->xEventsQueued (display, QueuedAlready), 0) << "the close waits in Xlib's queue";
    }
    pollfd connection {x11->xConnectionNumber (display), POLLIN, 0};
    ASSERT_EQ (poll (&connection, 1, 0), 0) << "and nothing on the connection would wake JUCE's reader";

    EXPECT_TRUE (deliverWaitingWindowEvents());
    EXPECT_EQ (window.closeRequests, 1);

    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        ASSERT_EQ (x11->xEventsQueued (display, QueuedAlready), 0) << "JUCE's reader took them all";
    }
    EXPECT_FALSE (deliverWaitingWindowEvents());
#endif
}
