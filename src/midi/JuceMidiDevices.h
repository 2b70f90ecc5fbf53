#pragma once

#include "midi/JuceMidi.h"
#include "midi/MidiDevices.h"

namespace ledra
{

/** The program's MIDI devices on JUCE's MIDI. The default output is the
    device manager's, so the choice is remembered in its saved state. Where
    all inputs share one delivery thread, a closed input is kept running
    (and silent) until the next one has started, so that thread never exits
    under a newly opened input. */
class JuceMidiDevices : public MidiDevices
{
public:
    explicit JuceMidiDevices (JuceMidi& midi);
    ~JuceMidiDevices() override;

    void attachDeviceManager (juce::AudioDeviceManager* manager, const juce::XmlElement* restoredSetup) override;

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
    struct HeldInput;

    void park (std::unique_ptr<HeldInput> input);
    void releaseParked();

    JuceMidi& midi;
    std::unique_ptr<OutputPort> defaultOutput;
    std::unique_ptr<HeldInput> parked;

    JUCE_DECLARE_NON_COPYABLE (JuceMidiDevices)
};

} // namespace ledra
