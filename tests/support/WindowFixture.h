#pragma once

#include "SimulatedMidi.h"
#include "TestEnvironment.h"
#include "app/AppWindow.h"
#include "midi/JuceMidiDevices.h"
#include "platform/Log.h"
#include "platform/SettingsFiles.h"
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>

/** A main window on a simulated platform (Linux unless a test says
    otherwise), with a log file and a test clock. The window's own timer is
    stopped: tests tick it by hand. */
class WindowFixture : public ::testing::Test
{
protected:
    explicit WindowFixture (sim::Os os = sim::Os::linux)
        : world (os) {}

    void SetUp() override
    {
        getLogFile().getParentDirectory().createDirectory();
        getLogFile().deleteFile();
        logger = std::make_unique<TrimmableFileLogger> (getLogFile(), "=== test ===", 131072);
        juce::Logger::setCurrentLogger (logger.get());
        startPlatform();
    }

    void TearDown() override
    {
        window.reset();
        devices.reset();
        platform.reset();
        juce::Logger::setCurrentLogger (nullptr);
        logger.reset();

        for (auto& lp : launchpads)
        {
            EXPECT_EQ (lp->unparsedCount(), 0) << "the Launchpad could not take a message";
            EXPECT_EQ (lp->ignoredInLiveCount(), 0) << "lighting was sent to a Launchpad in Live mode";
        }
    }

    /** The platform as a new run of the program finds it. */
    void startPlatform()
    {
        platform = std::make_unique<sim::Platform> (world);
        devices = std::make_unique<JuceMidiDevices> (*platform);
    }

    std::shared_ptr<sim::Launchpad> addLaunchpad (const juce::String& id, const juce::String& name = {})
    {
        auto lp = world.addLaunchpad (name.isEmpty() ? "Launchpad " + id : name, id);
        launchpads.push_back (lp);
        return lp;
    }

    /** Writes the stored device setup as a previous run would have left it,
        naming this listed output as the default MIDI output. */
    void rememberDefaultOutput (const juce::String& identifier)
    {
        juce::String name;

        for (const auto& device : platform->getAvailableOutputs())
            if (device.identifier == identifier)
                name = device.name;

        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("defaultMidiOutput", name);
        setup.setAttribute ("defaultMidiOutputDevice", identifier);
        juce::PropertiesFile settings (settingsFileOptions (".settings"));
        settings.setValue (audioSetupKey, &setup);
    }

    /** The stored device setup, as the next run will read it. */
    std::unique_ptr<juce::XmlElement> storedSetup() const
    {
        juce::PropertiesFile settings (settingsFileOptions (".settings"));
        return settings.getXmlValue (audioSetupKey);
    }

    void startWindow()
    {
        window = std::make_unique<AppWindow> (
            *devices, [this]
            { return nowMs.load(); },
            [this]
            { return world.suspendedMs(); });
        window->tick.stop();
    }

    /** Quits the program and starts it again on the same devices. */
    void restartProgram()
    {
        window.reset();
        devices.reset();
        platform.reset();
        startPlatform();
        startWindow();
    }

    /** A Launchpad remembered as the default output, and the window started
        and ticked through its takeover. */
    std::shared_ptr<sim::Launchpad> startWithLaunchpad()
    {
        auto lp = addLaunchpad ("lp-1");
        rememberDefaultOutput ("lp-1");
        startWindow();
        tick (2);
        return lp;
    }

    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            window->timerCallback();
    }

    /** Ticks until the window has checked the device lists once more. */
    void tickThroughListCheck()
    {
        tick (DeviceWatch::checkPeriodTicks);
    }

    ledra::AppProcessor& processor() { return *window->getAppProcessor(); }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor().parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void setMode (int mode) { setParameter (ledra::ParameterIds::mode, (float) mode); }

    void storePortName (const juce::String& name)
    {
        window->mcuSettings->setValue ("mcuPortName", name);
    }

    /** True when a message on the port reaches the window's receiver. */
    bool windowHears (sim::InputDevice& input)
    {
        const int before = window->mcuPort.inboundCount.load();
        input.send ({0xB0, 0x7F, 0x00}); // a controller the receiver ignores
        return window->mcuPort.inboundCount.load() > before;
    }

    juce::StringArray lines() const { return testenv::loggedLines(); }

    /** Number of logged lines that start with the prefix. */
    int countLines (const juce::String& prefix) const
    {
        int count = 0;

        for (const auto& line : lines())
            if (line.startsWith (prefix))
                ++count;

        return count;
    }

    /** Lines logged after the given count of lines. */
    juce::StringArray linesSince (int start) const
    {
        auto all = lines();
        all.removeRange (0, start);
        return all;
    }

    sim::MidiWorld world;
    std::unique_ptr<sim::Platform> platform;
    std::unique_ptr<JuceMidiDevices> devices;
    std::vector<std::shared_ptr<sim::Launchpad>> launchpads;
    std::unique_ptr<TrimmableFileLogger> logger;
    std::atomic<double> nowMs {1000000.0};
    std::unique_ptr<AppWindow> window;
};
