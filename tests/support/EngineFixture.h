#pragma once

#include "FakeMeter.h"
#include "WindowFixture.h"
#include "engine/DeviceEngine.h"
#include "midi/StoredDefaultOutput.h"

/** The device engine on a simulated platform, with no window: a test clock,
    a device manager restored from the setup a previous run stored, and the
    audio side a FakeMeter (or the real processor, for tests that run the
    audio thread). The test ticks the engine itself. */
class EngineFixture : public DevicesFixture
{
protected:
    explicit EngineFixture (sim::Os os = sim::Os::linux)
        : DevicesFixture (os) {}

    void TearDown() override
    {
        engine.reset();

        if (devices != nullptr)
            devices->attachDeviceManager (nullptr, nullptr);

        DevicesFixture::TearDown();
    }

    /** The stored device setup names this listed output as the Launchpad. */
    void rememberDefaultOutput (const juce::String& identifier)
    {
        for (const auto& device : platform->getAvailableOutputs())
            if (device.identifier == identifier)
                rememberedLaunchpad = device;
    }

    /** Drives the real processor instead of the FakeMeter; before startEngine. */
    ledra::AppProcessor& useRealProcessor()
    {
        realProcessor = std::make_unique<ledra::AppProcessor>();
        return *realProcessor;
    }

    ledra::AppProcessor& processor() { return *realProcessor; }

    ledra::MeterSource& meterSource() { return realProcessor != nullptr ? (ledra::MeterSource&) *realProcessor : meter; }

    /** As the program starts: the device manager restores the stored setup,
        then the engine takes over the Launchpad it names. */
    void startEngine()
    {
        juce::XmlElement setup ("DEVICESETUP");
        ledra::storeDefaultOutput (setup, rememberedLaunchpad);
        devices->attachDeviceManager (&deviceManager, &setup);

        ledra::DeviceEngine::Clocks clocks {[this] { return nowMs.load(); }, [this] { return world.suspendedMs(); }};
        engine = std::make_unique<ledra::DeviceEngine> (
            *devices, meterSource(), [this] { return chosenPortName; }, std::move (clocks), [this] { return chosenProtocol; });
        engine->start (rememberedLaunchpad);
    }

    /** A Launchpad rememberedLaunchpad as the default output, and the engine started
        and ticked through its takeover. */
    std::shared_ptr<sim::Launchpad> startWithLaunchpad()
    {
        auto lp = addLaunchpad ("lp-1");
        rememberDefaultOutput ("lp-1");
        startEngine();
        tick (2);
        return lp;
    }

    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            engine->tick();
    }

    /** Ticks until the engine has checked the device lists once more. */
    void tickThroughListCheck() { tick (ledra::DeviceWatch::checkPeriodTicks); }

    void setChoice (const char* id, int value)
    {
        if (realProcessor != nullptr)
        {
            auto* parameter = realProcessor->parameterState().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
        }
        else
        {
            meter.choices[id] = value;
        }
    }

    void setMode (int mode) { setChoice (ledra::ParameterIds::mode, mode); }

    /** The DAW's port name as a previous run stored it. */
    void rememberPortName (const juce::String& name) { chosenPortName = name; }

    /** The musician chooses the DAW's port: kept, and opened at once. */
    void choosePort (const juce::String& name)
    {
        chosenPortName = name;
        engine->openDawPort (name);
    }

    /** The DAW's port pair (its host's side in dawHost) remembered, a
        Launchpad taken over, and DAW mode on, the port speaking this protocol. */
    std::shared_ptr<sim::Launchpad> startInDawMode (ledra::DawProtocol protocol = ledra::DawProtocol::mackieControl)
    {
        dawHost = world.addVirtualPort (dawHostPortName);
        rememberPortName (dawHostPortName);
        chosenProtocol = protocol;
        auto lp = startWithLaunchpad();
        setMode (ledra::dawMode);
        tick();
        return lp;
    }

    /** What the DAW's host heard from the surface, from the given count on
        (its SysEx too when asked), as bytes. */
    std::vector<std::vector<int>> hostHeard (size_t from = 0, bool withSysEx = false) const
    {
        std::vector<std::vector<int>> heard;
        const auto all = dawHost.output->messages();

        for (size_t i = from; i < all.size(); ++i)
            if (withSysEx || ! all[i].isSysEx())
                heard.emplace_back (all[i].getRawData(), all[i].getRawData() + all[i].getRawDataSize());

        return heard;
    }

    /** True when a message on the port reaches the engine's receiver. */
    bool engineHears (sim::InputDevice& input)
    {
        const int before = engine->dawPort().inboundCount.load();
        input.send ({0xB0, 0x7F, 0x00}); // a controller the receiver ignores
        return engine->dawPort().inboundCount.load() > before;
    }

    /** The log's rate lines, which count what was sent to the Launchpad. */
    juce::StringArray rateLines() const
    {
        juce::StringArray found;

        for (const auto& line : lines())
            if (line.startsWith ("RATE "))
                found.add (line);

        return found;
    }

    std::atomic<double> nowMs {1000000.0};
    juce::MidiDeviceInfo rememberedLaunchpad;
    juce::String chosenPortName;
    const juce::String dawHostPortName = "loopMIDI Port";
    sim::MidiWorld::VirtualPort dawHost;
    ledra::DawProtocol chosenProtocol = ledra::DawProtocol::mackieControl;
    FakeMeter meter;
    std::unique_ptr<ledra::AppProcessor> realProcessor;
    juce::AudioDeviceManager deviceManager;
    std::unique_ptr<ledra::DeviceEngine> engine;
};
