#pragma once

#include "midi/MidiDevices.h"

namespace ledra
{

/** The chosen Launchpad, followed through unplug and replug. The platform
    tells nobody when a device goes away and swallows what is sent to it,
    and a replugged Launchpad comes back in Live mode (on Linux under a new
    identifier, and plugged into another USB socket under another name on
    some systems). So the Launchpad is known by name and identifier, and the
    window compares it with the device lists whenever they change. */
class LaunchpadPresence
{
public:
    enum class State
    {
        none,         // no Launchpad chosen
        present,      // the default output, listed
        disconnected, // listed, but another program removed the connection to it:
                      // left alone until it is chosen again or comes back
        lost          // chosen, but not listed: waiting for a device of its name
    };

    explicit LaunchpadPresence (MidiDevices& devices);

    /** Names the Launchpad in the device setup stored in these settings, also
        while it is away: the device manager forgets a Launchpad it could not
        open at start, and the choice is the musician's. */
    void storeIn (juce::PropertySet& settings) const;

    State getState() const noexcept { return state; }
    const juce::MidiDeviceInfo& getDevice() const noexcept { return device; }

    /** The Launchpad to send to: null unless it is present. */
    MidiOutputPort* output() const;

    /** At start: checks the default output the device manager restored
        against the stored Launchpad's name, and selects a device of that
        name listed under another identifier. */
    State start (const juce::MidiDeviceInfo& remembered);

    /** The default output is now the user's choice (or none). */
    void followDefaultOutput();

    /** Chosen but not listed; waits for a device of its name. */
    void waitFor (const juce::MidiDeviceInfo& launchpad);

    /** True when the Launchpad is no longer in the list; it is then lost. */
    bool checkLost (const juce::Array<juce::MidiDeviceInfo>& outputs);

    /** True when another program has just removed the connection to the
        present Launchpad; it is then disconnected. */
    bool checkDisconnected();

    /** True when the connection to the disconnected Launchpad is back (made
        again by whoever removed it); it is then present. */
    bool checkReconnected();

    /** The listed device that is the lost Launchpad: the only one of its
        name, or else the only one whose name differs from it just where a
        USB socket or a client number shows (see stablePortName). Empty when
        none, or when more than one could be it: then the musician chooses. */
    juce::MidiDeviceInfo findReturned (const juce::Array<juce::MidiDeviceInfo>& outputs) const;

    /** Makes a listed device the default output again, also under the
        identifier already selected (whose port is dead): through none then.
        True when it opened; the Launchpad is then present. */
    bool reselect (const juce::MidiDeviceInfo& listed);

    /** True while reselect changes the default output: the change messages
        it causes are not the user's. */
    bool isReselecting() const noexcept { return reselecting; }

private:
    MidiDevices& midiDevices;
    State state = State::none;
    juce::MidiDeviceInfo device;
    bool reselecting = false;
};

} // namespace ledra
