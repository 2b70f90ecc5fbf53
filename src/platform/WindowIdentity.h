#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ledra
{

/** Names a top-level window to the desktop the way its launcher does; call it
    after the window's peer is made for the last time and before it is shown.
    On X11: the class "ledra" in WM_CLASS, which docks match against the
    desktop entry's StartupWMClass (JUCE puts the application's name there,
    "Ledra: Launchpad Mini MK3"), and the title as _NET_WM_NAME and
    _NET_WM_ICON_NAME (JUCE sets only WM_NAME, which EWMH tools such as
    wmctrl do not read), and WM_CLIENT_MACHINE for JUCE's _NET_WM_PID.
    Everywhere: the icon, where the window system takes one from the
    program (X11's _NET_WM_ICON; a Windows window already has the .exe's). */
void identifyWindow (juce::Component& window, const juce::Image& icon);

} // namespace ledra
