#include "ui/RepaintsWithoutVBlank.h"

namespace ledra
{

namespace
{
    constexpr int watchIntervalMs = 250;
    constexpr int paintIntervalMs = 16; // about a 60 Hz display's rate

    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }
} // namespace

RepaintsWithoutVBlank::RepaintsWithoutVBlank (juce::Component& componentInWindow)
    : juce::ComponentMovementWatcher (&componentInWindow),
      component (componentInWindow)
{
#if ! (JUCE_LINUX || JUCE_BSD)
    listenTo (component.getPeer());
    lastVBlankMs = nowMs();
    startTimer (watchIntervalMs);
#endif
}

RepaintsWithoutVBlank::~RepaintsWithoutVBlank()
{
    stopTimer();
    listenTo (nullptr);
}

void RepaintsWithoutVBlank::listenTo (juce::ComponentPeer* peer)
{
    // A peer that has gone took its listener list with it.
    if (listened != nullptr && juce::ComponentPeer::isValidPeer (listened))
        listened->removeVBlankListener (this);

    listened = peer;

    if (listened != nullptr)
        listened->addVBlankListener (this);
}

void RepaintsWithoutVBlank::componentPeerChanged()
{
#if ! (JUCE_LINUX || JUCE_BSD)
    // A new window gets its own quarter second to show a vertical blank.
    listenTo (component.getPeer());
    lastVBlankMs = nowMs();
#endif
}

void RepaintsWithoutVBlank::onVBlank()
{
    lastVBlankMs = nowMs();

    if (standingIn)
    {
        standingIn = false;
        startTimer (watchIntervalMs);
    }
}

void RepaintsWithoutVBlank::timerCallback()
{
    auto* peer = component.getPeer();

    if (peer == nullptr || nowMs() - lastVBlankMs < watchIntervalMs)
        return;

    // A minimised window shows nothing: it is painted when it is restored.
    if (peer->isMinimised())
    {
        if (standingIn)
        {
            standingIn = false;
            startTimer (watchIntervalMs);
        }

        return;
    }

    if (! standingIn)
    {
        standingIn = true;
        startTimer (paintIntervalMs);
    }

    peer->performAnyPendingRepaintsNow();
}

} // namespace ledra
