#pragma once

#include "devices/LaunchpadPresence.h"
#include "midi/MidiDeviceLists.h"

#include <functional>

namespace ledra
{

/** Watches the MIDI devices for the window, on its ticks: lists them a few
    times a second, follows the Launchpad through unplug and replug (logging
    "Launchpad lost: " and "Launchpad back: "), and notices a sleep of the
    computer, after which every port may be dead under an unchanged
    identifier. */
class DeviceWatch
{
public:
    /** Ticks between checks of the lists: about four a second at 8 ms. */
    static constexpr int checkPeriodTicks = 32;

    /** Time suspended between two ticks that counts as a sleep. */
    static constexpr double sleepMs = 250.0;

    /** Where the platform cannot tell time suspended: a gap between ticks
        this long is taken for a sleep. */
    static constexpr double pauseMs = 5000.0;

    explicit DeviceWatch (MidiDevices& devices);

    /** The Launchpad is gone (or may be, after a pause): nothing more may go to it. */
    std::function<void()> onLaunchpadLost;

    /** The Launchpad is the default output again: take it over. */
    std::function<void (MidiOutputPort& launchpad)> onLaunchpadBack;

    /** After each check of the lists; afterPause when the computer slept. */
    std::function<void (bool afterPause)> onChecked;

    /** Once per window tick, with the time of the tick and the time the
        computer has spent suspended (below zero: unknown), in milliseconds. */
    void tick (double nowMs, double suspendedMs);

    /** The musician chose the Launchpad that another program disconnected:
        it is connected and taken over again. False when it is not that one. */
    bool takeLaunchpadAgain (const juce::String& identifier);

    MidiDeviceLists lists;
    LaunchpadPresence launchpad;

private:
    void bringLaunchpadBack();
    void followLaunchpadConnection();

    int ticksSinceCheck = 0;
    bool sleptSince (double nowMs, double suspendedMs);

    double lastTickMs = 0.0;
    double lastSuspendedMs = -1.0;
};

} // namespace ledra
