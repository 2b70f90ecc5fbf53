#pragma once

#include "app/LaunchpadPresence.h"
#include "app/MidiDeviceLists.h"

#include <functional>

/** Watches the MIDI devices for the window, on its ticks: lists them a few
    times a second, follows the Launchpad through unplug and replug (logging
    "Launchpad lost: " and "Launchpad back: "), and takes a long gap between
    ticks for a sleep, after which every port may be dead under an unchanged
    identifier. */
class DeviceWatch
{
public:
    /** Ticks between checks of the lists: about four a second at 8 ms. */
    static constexpr int checkPeriodTicks = 32;

    /** A gap between ticks this long means the computer slept. */
    static constexpr double pauseMs = 5000.0;

    explicit DeviceWatch (MidiDevices& devices);

    /** The Launchpad is gone (or may be, after a pause): nothing more may go to it. */
    std::function<void()> onLaunchpadLost;

    /** The Launchpad is the default output again: take it over. */
    std::function<void (MidiOutputPort& launchpad)> onLaunchpadBack;

    /** After each check of the lists; afterPause when the computer slept. */
    std::function<void (bool afterPause)> onChecked;

    /** Once per window tick, with the time of the tick in milliseconds. */
    void tick (double nowMs);

    MidiDeviceLists lists;
    LaunchpadPresence launchpad;

private:
    void bringLaunchpadBack();

    int ticksSinceCheck = 0;
    double lastTickMs = 0.0;
};
