#include "devices/DeviceWatch.h"

#include "platform/Log.h"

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

    if (changed || afterPause)
        bringLaunchpadBack();

    if (onChecked)
        onChecked (afterPause);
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
