#include "midi/JuceMidi.h"

namespace ledra
{

namespace
{
    class SystemInput : public JuceMidi::Input
    {
    public:
        explicit SystemInput (std::unique_ptr<juce::MidiInput> in)
            : input (std::move (in)) {}

        juce::MidiDeviceInfo getDeviceInfo() const override { return input->getDeviceInfo(); }
        void start() override { input->start(); }
        void stop() override { input->stop(); }

    private:
        std::unique_ptr<juce::MidiInput> input;
    };

    class SystemOutput : public JuceMidi::Output
    {
    public:
        explicit SystemOutput (juce::MidiOutput* target)
            : output (target) {}

        explicit SystemOutput (std::unique_ptr<juce::MidiOutput> target)
            : owned (std::move (target)),
              output (owned.get()) {}

        void refer (juce::MidiOutput* target) noexcept { output = target; }
        bool isValid() const noexcept { return output != nullptr; }

        juce::MidiDeviceInfo getDeviceInfo() const override { return output != nullptr ? output->getDeviceInfo() : juce::MidiDeviceInfo {}; }

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            if (output != nullptr)
                output->sendMessageNow (message);
        }

    private:
        std::unique_ptr<juce::MidiOutput> owned;
        juce::MidiOutput* output = nullptr;
    };

    class SystemMidi : public JuceMidi
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return juce::MidiOutput::getAvailableDevices(); }
        juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return juce::MidiInput::getAvailableDevices(); }

        std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override
        {
            if (auto input = juce::MidiInput::openDevice (identifier, callback))
                return std::make_unique<SystemInput> (std::move (input));

            return nullptr;
        }

        std::unique_ptr<Output> openOutput (const juce::String& identifier) override
        {
            if (auto output = juce::MidiOutput::openDevice (identifier))
                return std::make_unique<SystemOutput> (std::move (output));

            return nullptr;
        }

        bool inputsShareOneThread() const override
        {
#if JUCE_LINUX || JUCE_BSD
            return true;
#else
            return false;
#endif
        }

        void attach (juce::AudioDeviceManager* manager, const juce::XmlElement*) override
        {
            // The device manager restored its default output from the stored setup itself.
            deviceManager = manager;
        }

        juce::String getDefaultOutputIdentifier() override
        {
            return deviceManager != nullptr ? deviceManager->getDefaultMidiOutputIdentifier() : juce::String();
        }

        Output* getDefaultOutput() override
        {
            defaultOutput.refer (deviceManager != nullptr ? deviceManager->getDefaultMidiOutput() : nullptr);
            return defaultOutput.isValid() ? &defaultOutput : nullptr;
        }

        void setDefaultOutput (const juce::String& identifier) override
        {
            if (deviceManager != nullptr)
                deviceManager->setDefaultMidiOutputDevice (identifier);
        }

        void addChangeListener (juce::ChangeListener* listener) override
        {
            if (deviceManager != nullptr)
                deviceManager->addChangeListener (listener);
        }

        void removeChangeListener (juce::ChangeListener* listener) override
        {
            if (deviceManager != nullptr)
                deviceManager->removeChangeListener (listener);
        }

    private:
        juce::AudioDeviceManager* deviceManager = nullptr;
        SystemOutput defaultOutput {static_cast<juce::MidiOutput*> (nullptr)};
    };
} // namespace

std::unique_ptr<JuceMidi> JuceMidi::createSystem()
{
    return std::make_unique<SystemMidi>();
}

} // namespace ledra
