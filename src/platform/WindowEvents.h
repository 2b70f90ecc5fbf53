#pragma once

namespace ledra
{

/** Hands JUCE the window events that wait where its reader would not see
    them; returns true when there were any.

    On X11, JUCE reads events when its connection to the server becomes
    readable. A call that waits for a reply from the server (JUCE makes many:
    window attributes, pointer position, sync) reads every event that arrived
    meanwhile into Xlib's queue, and there they stay until the server sends
    something else: a close request that lands while a dialog opens is
    ignored until the mouse moves. Called on the window's tick; it costs a
    look at the queue, and JUCE's own reader runs only when events wait.
    Does nothing where the window system is not X11. */
bool deliverWaitingWindowEvents();

} // namespace ledra
