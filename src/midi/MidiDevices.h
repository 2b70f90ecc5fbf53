#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace ledra
{

/** An open MIDI output. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;

    /** Sends at once. A device that went away swallows the message silently;
        callers still catch, since a driver may throw. */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;

    /** True when another program removed this port's connection to the
        device (a patchbay, a session manager): the musician's decision, so
        it is not made again until the device is chosen again or comes back.
        As of the last listing of the devices. */
    virtual bool wasDisconnectedElsewhere() const { return false; }
};

/** An open MIDI input; delivers to its callback on its own thread once started. */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;

    virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;
    virtual void start() = 0;

    /** After this returns no callback is running or will run. A start after
        any sequence of stops and closes receives again. */
    virtual void stop() = 0;

    /** As for an output: another program removed the connection. */
    virtual bool wasDisconnectedElsewhere() const { return false; }
};

/** Every MIDI device access of the program: the device lists, opening ports,
    and the Launchpad, which is the device manager's default MIDI output.
    The program uses JUCE's MIDI; tests run the same layer on a model of it. */
class MidiDevices
{
public:
    virtual ~MidiDevices() = default;

    /** The device manager that keeps the default output, just initialised
        from this stored setup (the audio setup it remembers); null detaches. */
    virtual void attachDeviceManager (juce::AudioDeviceManager* manager, const juce::XmlElement* restoredSetup) = 0;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;

    virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) = 0;
    virtual std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) = 0;

    /** Identifier of the default MIDI output; empty when none. */
    virtual juce::String getDefaultOutputIdentifier() = 0;

    /** The open default MIDI output, or null. */
    virtual MidiOutputPort* getDefaultOutput() = 0;

    /** Selects the default output by identifier (empty for none); listeners
        hear about a change synchronously, as with the device manager. */
    virtual void setDefaultOutput (const juce::String& identifier) = 0;

    /** The program is quitting: ports closed from now on need not wait for
        their connections to go, as the process's end takes them all. The
        messages already sent (the Launchpad given back) still go out. */
    virtual void quitting() {}

    /** Change messages of the device manager (default output and audio setup). */
    virtual void addChangeListener (juce::ChangeListener* listener) = 0;
    virtual void removeChangeListener (juce::ChangeListener* listener) = 0;
};

} // namespace ledra
