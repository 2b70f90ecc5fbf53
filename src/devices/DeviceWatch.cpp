#include "devices/DeviceWatch.h"

#include "platform/Log.h"

namespace ledra
{

DeviceWatch::DeviceWatch (MidiDevices& devices)
    : lists (devices),
      launchpad (devices) {}

bool DeviceWatch::sleptSince (double nowMs, double suspendedMs)
{
    const bool known = suspendedMs >= 0.0 && lastSuspendedMs >= 0.0;
    const bool slept = known ? suspendedMs - lastSuspendedMs > sleepMs
                             : lastTickMs > 0.0 && nowMs - lastTickMs > pauseMs;
    lastTickMs = nowMs;
    lastSuspendedMs = suspendedMs;
    return slept;
}

void DeviceWatch::tick (double nowMs, double suspendedMs)
{
    // Only a real sleep: taking a stall for one would re-take every port,
    // and on a busy JACK graph each re-take stalls the next tick again.
    const bool afterPause = sleptSince (nowMs, suspendedMs);

    if (afterPause && launchpad.getState() == LaunchpadPresence::State::present)
    {
        launchpad.waitFor (launchpad.getDevice());

        if (onLaunchpadLost)
            onLaunchpadLost();
    }

    if (++ticksSinceCheck < checkPeriodTicks && ! afterPause)
        return;

    ticksSinceCheck = 0;
    const bool changed = lists.refresh();

    // Also a Launchpad that went away and came back between two checks is noticed.
    if (launchpad.checkLost (lists.outputs()))
    {
        logLine ("Launchpad lost: " + launchpad.getDevice().name);

        if (onLaunchpadLost)
            onLaunchpadLost();
    }

    followLaunchpadConnection();

    if (changed || afterPause)
        bringLaunchpadBack();

    if (onChecked)
        onChecked (afterPause);
}

void DeviceWatch::followLaunchpadConnection()
{
    // Another program's decision (a patchbay, a session manager): not fought.
    if (launchpad.checkDisconnected())
    {
        logLine ("Launchpad disconnected by another program: " + launchpad.getDevice().name);

        if (onLaunchpadLost)
            onLaunchpadLost();
    }
    else if (launchpad.checkReconnected())
    {
        logLine ("Launchpad connected again: " + launchpad.getDevice().name);

        if (auto* output = launchpad.output(); output != nullptr && onLaunchpadBack)
            onLaunchpadBack (*output);
    }
}

bool DeviceWatch::takeLaunchpadAgain (const juce::String& identifier)
{
    if (launchpad.getState() != LaunchpadPresence::State::disconnected || identifier != launchpad.getDevice().identifier)
        return false;

    const auto device = launchpad.getDevice();

    // Through none: the same identifier chosen again would change nothing.
    if (! launchpad.reselect (device))
        return true;

    logLine ("Launchpad chosen again: " + device.name);

    if (auto* output = launchpad.output(); output != nullptr && onLaunchpadBack)
        onLaunchpadBack (*output);

    return true;
}

void DeviceWatch::bringLaunchpadBack()
{
    const auto listed = launchpad.findReturned (lists.outputs());

    if (listed.name.isEmpty() || ! launchpad.reselect (listed))
        return;

    logLine ("Launchpad back: " + listed.name + " (id: " + launchpad.getDevice().identifier + ")");

    if (auto* output = launchpad.output(); output != nullptr && onLaunchpadBack)
        onLaunchpadBack (*output);
}

} // namespace ledra
