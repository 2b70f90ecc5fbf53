#include "app/DeviceWatch.h"

#include "app/Log.h"

DeviceWatch::DeviceWatch (MidiDevices& devices)
    : lists (devices),
      launchpad (devices) {}

void DeviceWatch::tick (double nowMs)
{
    const bool afterPause = lastTickMs > 0.0 && nowMs - lastTickMs > pauseMs;
    lastTickMs = nowMs;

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
