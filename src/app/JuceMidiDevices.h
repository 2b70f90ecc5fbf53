#pragma once

#include "app/MidiDevices.h"

/** The platform's MIDI devices through JUCE; the default output is the
    device manager's, so the choice is remembered in its saved state. */
class JuceMidiDevices : public MidiDevices
{
public:
    JuceMidiDevices();
    ~JuceMidiDevices() override;

    void attachDeviceManager (juce::AudioDeviceManager* manager) override;

    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;

    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;

    juce::String getDefaultOutputIdentifier() override;
    MidiOutputPort* getDefaultOutput() override;
    void setDefaultOutput (const juce::String& identifier) override;

    void addChangeListener (juce::ChangeListener* listener) override;
    void removeChangeListener (juce::ChangeListener* listener) override;

private:
    class OutputPort;
    class InputPort;

    juce::AudioDeviceManager* deviceManager = nullptr;
    std::unique_ptr<OutputPort> defaultOutput;
};
