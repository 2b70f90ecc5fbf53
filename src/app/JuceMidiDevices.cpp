#include "app/JuceMidiDevices.h"

class JuceMidiDevices::OutputPort : public MidiOutputPort
{
public:
    explicit OutputPort (std::unique_ptr<juce::MidiOutput> ownedOutput)
        : owned (std::move (ownedOutput)),
          output (owned.get())
    {
    }

    /** Refers to an output owned by the device manager. */
    OutputPort() = default;

    void refer (juce::MidiOutput* target) noexcept { output = target; }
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
    std::unique_ptr<juce::MidiOutput> owned;
    juce::MidiOutput* output = nullptr;
};

class JuceMidiDevices::InputPort : public MidiInputPort
{
public:
    explicit InputPort (std::unique_ptr<juce::MidiInput> in)
        : input (std::move (in)) {}

    juce::MidiDeviceInfo getDeviceInfo() const override { return input->getDeviceInfo(); }
    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

JuceMidiDevices::JuceMidiDevices()
    : defaultOutput (std::make_unique<OutputPort>()) {}

JuceMidiDevices::~JuceMidiDevices() = default;

void JuceMidiDevices::attachDeviceManager (juce::AudioDeviceManager* manager)
{
    deviceManager = manager;
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDevices::getAvailableOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiDevices::getAvailableInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

std::unique_ptr<MidiOutputPort> JuceMidiDevices::openOutput (const juce::String& identifier)
{
    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<OutputPort> (std::move (output));

    return nullptr;
}

std::unique_ptr<MidiInputPort> JuceMidiDevices::openInput (const juce::String& identifier, juce::MidiInputCallback* callback)
{
    if (auto input = juce::MidiInput::openDevice (identifier, callback))
        return std::make_unique<InputPort> (std::move (input));

    return nullptr;
}

juce::String JuceMidiDevices::getDefaultOutputIdentifier()
{
    return deviceManager != nullptr ? deviceManager->getDefaultMidiOutputIdentifier() : juce::String();
}

MidiOutputPort* JuceMidiDevices::getDefaultOutput()
{
    defaultOutput->refer (deviceManager != nullptr ? deviceManager->getDefaultMidiOutput() : nullptr);
    return defaultOutput->isValid() ? defaultOutput.get() : nullptr;
}

void JuceMidiDevices::setDefaultOutput (const juce::String& identifier)
{
    if (deviceManager != nullptr)
        deviceManager->setDefaultMidiOutputDevice (identifier);
}

void JuceMidiDevices::addChangeListener (juce::ChangeListener* listener)
{
    if (deviceManager != nullptr)
        deviceManager->addChangeListener (listener);
}

void JuceMidiDevices::removeChangeListener (juce::ChangeListener* listener)
{
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (listener);
}
