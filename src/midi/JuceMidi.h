#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace ledra
{

/** JUCE's MIDI as the program meets it, quirks included: the device lists,
    opening ports, and the device manager's default MIDI output. The program
    uses JUCE itself (createSystem); tests put a model of the platform here. */
class JuceMidi
{
public:
    /** juce::MidiInput: delivers on a platform thread while started. */
    class Input
    {
    public:
        virtual ~Input() = default;

        virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;
        virtual void start() = 0;

        /** A callback already under way may still finish after this returns. */
        virtual void stop() = 0;
    };

    /** juce::MidiOutput: never throws; a device that went away swallows what is sent. */
    class Output
    {
    public:
        virtual ~Output() = default;

        virtual juce::MidiDeviceInfo getDeviceInfo() const = 0;
        virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    };

    virtual ~JuceMidi() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;

    /** Null when no device has that identifier. */
    virtual std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) = 0;
    virtual std::unique_ptr<Output> openOutput (const juce::String& identifier) = 0;

    /** True where all inputs share one delivery thread that exits when the
        last input stops, and an input started before it has exited receives
        nothing (ALSA). */
    virtual bool inputsShareOneThread() const = 0;

    /** The device manager whose default output is the Launchpad, just
        initialised from this stored setup (either may be null). */
    virtual void attach (juce::AudioDeviceManager* manager, const juce::XmlElement* restoredSetup) = 0;

    virtual juce::String getDefaultOutputIdentifier() = 0;
    virtual Output* getDefaultOutput() = 0;

    /** Does nothing for the identifier already selected; otherwise restarts
        the audio callbacks, opens the output (none when it cannot) and tells
        the listeners synchronously. */
    virtual void setDefaultOutput (const juce::String& identifier) = 0;

    virtual void addChangeListener (juce::ChangeListener* listener) = 0;
    virtual void removeChangeListener (juce::ChangeListener* listener) = 0;

    /** The platform's own MIDI through JUCE. */
    static std::unique_ptr<JuceMidi> createSystem();
};

} // namespace ledra
