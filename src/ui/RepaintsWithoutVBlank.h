#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ledra
{

/** Puts a window's repaints on the screen where the platform gives the window
    no vertical blank.

    JUCE 7.0.5's Windows windows keep every repaint until the next vertical
    blank that DXGI reports (IDXGIOutput::WaitForVBlank) and paint nothing in
    between. Where none ever comes (Wine does not implement it; a display
    without a DXGI output), only what Windows itself asks to be painted
    reaches the screen: a status line set after the window opened stays
    empty, labels keep the plain look they had before their first update,
    meters do not move, until the window is covered and uncovered. While no
    vertical blank has come for a quarter second, this paints what waits
    itself, about 60 times a second; where they come (Windows with a
    display) it only looks four times a second, and while the window is
    minimised it paints nothing. On Linux the window's own timer paints what
    waits, and runs only while something does: there it does nothing at all
    (as a listener it would keep that timer running).

    Construct it with any component of the window (the content will do); it
    follows the window when its peer is made anew. */
class RepaintsWithoutVBlank : private juce::ComponentMovementWatcher,
                              private juce::ComponentPeer::VBlankListener,
                              private juce::Timer
{
public:
    explicit RepaintsWithoutVBlank (juce::Component& componentInWindow);
    ~RepaintsWithoutVBlank() override;

    /** True while it paints in place of the missing vertical blank. */
    bool isStandingIn() const noexcept { return standingIn; }

private:
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override {}
    void onVBlank() override;
    void timerCallback() override;
    void listenTo (juce::ComponentPeer* peer);

    juce::Component& component;
    juce::ComponentPeer* listened = nullptr;
    double lastVBlankMs = 0.0;
    bool standingIn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepaintsWithoutVBlank)
};

} // namespace ledra
