#pragma once

#include "midi/MidiDevices.h"

#include <memory>

namespace ledra
{

#if JUCE_LINUX || JUCE_BSD

/** The program's MIDI devices as JACK MIDI ports, used when a JACK server
    runs at start. Every MIDI port of another client is a device (see
    JackPortList): the inputs of other programs are outputs here (the
    Launchpad), their outputs are inputs here (the DAW's Mackie port); a
    port pair of a DAW is one device, on which Ledra listens on "… out" and
    answers on "… in".

    It is made of one part per job: JackClient keeps the connection to the
    server, JackMidiPorts this client's ports and what crosses them,
    JackPortList the other clients' ports. Messages that cannot cross are
    dropped and counted in the log. A server that stops takes every device
    with it (one line in the log); they are listed again when a server runs
    again. */
class JackMidiDevices : public MidiDevices
{
public:
    /** Connects to a running JACK server as a client of this name; null
        when no server runs or libjack is missing. */
    static std::unique_ptr<JackMidiDevices> connect (const juce::String& clientName);

    ~JackMidiDevices() override;

    void attachDeviceManager (juce::AudioDeviceManager* manager, const juce::XmlElement* restoredSetup) override;

    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;

    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;

    juce::String getDefaultOutputIdentifier() override;
    MidiOutputPort* getDefaultOutput() override;
    void setDefaultOutput (const juce::String& identifier) override;

    void quitting() override;

    void addChangeListener (juce::ChangeListener* listener) override;
    void removeChangeListener (juce::ChangeListener* listener) override;

    /** Messages dropped on the way in or out (too large, or a full ring). */
    int droppedInbound() const noexcept;
    int droppedOutbound() const noexcept;

    /** This client's own port for an output or input slot, e.g. "Ledra MIDI:launchpad". */
    juce::String ownPortName (bool output, int slot) const;

    /** Ports a device can be opened on at once; the Launchpad has one of its own. */
    static constexpr int inputSlots = 2;
    static constexpr int outputSlots = 2;

    /** The longest message that crosses: longer ones are dropped and counted. */
    static constexpr int maxMessageBytes = 1024;

private:
    struct Impl;
    class OutputPort;
    class InputPort;

    explicit JackMidiDevices (std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl;
    std::unique_ptr<OutputPort> defaultPort;
    std::uint32_t defaultGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE (JackMidiDevices)
};

#endif

} // namespace ledra
