#include "midi/JuceMidiDevices.h"

#include <mutex>

namespace ledra
{

class JuceMidiDevices::OutputPort : public MidiOutputPort
{
public:
    explicit OutputPort (std::unique_ptr<JuceMidi::Output> ownedOutput)
        : owned (std::move (ownedOutput)),
          output (owned.get()) {}

    /** Refers to an output the device manager owns. */
    OutputPort() = default;

    void refer (JuceMidi::Output* target) noexcept { output = target; }
    bool isValid() const noexcept { return output != nullptr; }

    juce::MidiDeviceInfo getDeviceInfo() const override
    {
        return output != nullptr ? output->getDeviceInfo() : juce::MidiDeviceInfo {};
    }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        if (output != nullptr)
            output->sendMessageNow (message);
    }

private:
    std::unique_ptr<JuceMidi::Output> owned;
    JuceMidi::Output* output = nullptr;
};

/** A platform input and the relay it delivers to. The relay outlives the
    input (declared first), and forwards only while a receiver is set, under
    a lock, so clearing the receiver waits for a delivery under way. */
struct JuceMidiDevices::HeldInput : public juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (receiver != nullptr)
            receiver->handleIncomingMidiMessage (source, message);
    }

    void setReceiver (juce::MidiInputCallback* newReceiver)
    {
        const std::lock_guard<std::mutex> guard (lock);
        receiver = newReceiver;
    }

    std::mutex lock;
    juce::MidiInputCallback* receiver = nullptr;
    std::unique_ptr<JuceMidi::Input> input;
    bool started = false;
};

class JuceMidiDevices::InputPort : public MidiInputPort
{
public:
    InputPort (JuceMidiDevices& devices, std::unique_ptr<HeldInput> heldInput, juce::MidiInputCallback* target)
        : owner (devices),
          held (std::move (heldInput)),
          callback (target) {}

    ~InputPort() override
    {
        held->setReceiver (nullptr);

        // Stopping the last input would make the shared thread exit under
        // whichever input starts next; keep this one running, unheard.
        if (held->started && owner.midi.inputsShareOneThread())
            owner.park (std::move (held));
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return held->input->getDeviceInfo(); }

    void start() override
    {
        held->setReceiver (callback);

        if (! held->started)
        {
            held->input->start();
            held->started = true;
        }

        owner.releaseParked();
    }

    void stop() override
    {
        held->setReceiver (nullptr);

        if (held->started && ! owner.midi.inputsShareOneThread())
        {
            held->input->stop();
            held->started = false;
        }
    }

private:
    JuceMidiDevices& owner;
    std::unique_ptr<HeldInput> held;
    juce::MidiInputCallback* callback;
};

JuceMidiDevices::JuceMidiDevices (JuceMidi& midiToUse)
    : midi (midiToUse),
      defaultOutput (std::make_unique<OutputPort>()) {}

JuceMidiDevices::~JuceMidiDevices() = default;

void JuceMidiDevices::park (std::unique_ptr<HeldInput> input)
{
    parked = std::move (input);
}

void JuceMidiDevices::releaseParked()
{
    parked.reset();
}

void JuceMidiDevices::attachDeviceManager (juce::AudioDeviceManager* manager, const juce::XmlElement* restoredSetup)
{
    midi.attach (manager, restoredSetup);
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDevices::getAvailableOutputs()
{
    return midi.getAvailableOutputs();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDevices::getAvailableInputs()
{
    return midi.getAvailableInputs();
}

std::unique_ptr<MidiOutputPort> JuceMidiDevices::openOutput (const juce::String& identifier)
{
    if (auto output = midi.openOutput (identifier))
        return std::make_unique<OutputPort> (std::move (output));

    return nullptr;
}

std::unique_ptr<MidiInputPort> JuceMidiDevices::openInput (const juce::String& identifier, juce::MidiInputCallback* callback)
{
    auto held = std::make_unique<HeldInput>();
    held->input = midi.openInput (identifier, held.get());

    if (held->input == nullptr)
        return nullptr;

    return std::make_unique<InputPort> (*this, std::move (held), callback);
}

juce::String JuceMidiDevices::getDefaultOutputIdentifier()
{
    return midi.getDefaultOutputIdentifier();
}

MidiOutputPort* JuceMidiDevices::getDefaultOutput()
{
    defaultOutput->refer (midi.getDefaultOutput());
    return defaultOutput->isValid() ? defaultOutput.get() : nullptr;
}

void JuceMidiDevices::setDefaultOutput (const juce::String& identifier)
{
    midi.setDefaultOutput (identifier);
}

void JuceMidiDevices::addChangeListener (juce::ChangeListener* listener)
{
    midi.addChangeListener (listener);
}

void JuceMidiDevices::removeChangeListener (juce::ChangeListener* listener)
{
    midi.removeChangeListener (listener);
}

} // namespace ledra
