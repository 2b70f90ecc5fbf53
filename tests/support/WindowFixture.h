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

/** A simulated MIDI platform (Linux unless a test says otherwise) as one run
    of the program sees it, with the log file the program writes. */
class DevicesFixture : public ::testing::Test
{
protected:
    explicit DevicesFixture (sim::Os os = sim::Os::linux)
        : world (os) {}

    void SetUp() override
    {
        ledra::getLogFile().getParentDirectory().createDirectory();
        ledra::getLogFile().deleteFile();
        logger = std::make_unique<ledra::TrimmableFileLogger> (ledra::getLogFile(), "=== test ===", 131072);
        juce::Logger::setCurrentLogger (logger.get());
        startPlatform();
    }

    void TearDown() override
    {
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
        devices = std::make_unique<ledra::JuceMidiDevices> (*platform);
    }

    /** withInput false: a Launchpad whose input is not there (its buttons unavailable). */
    std::shared_ptr<sim::Launchpad> addLaunchpad (const juce::String& id, const juce::String& name = {}, bool withInput = true)
    {
        auto lp = world.addLaunchpad (name.isEmpty() ? "Launchpad " + id : name, id, LP_MINI_MK3, withInput);
        launchpads.push_back (lp);
        return lp;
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
    std::unique_ptr<ledra::JuceMidiDevices> devices;
    std::vector<std::shared_ptr<sim::Launchpad>> launchpads;
    std::unique_ptr<ledra::TrimmableFileLogger> logger;
};

/** A main window on a simulated platform, with a test clock; the test ticks
    the window itself. */
class WindowFixture : public DevicesFixture
{
protected:
    explicit WindowFixture (sim::Os os = sim::Os::linux)
        : DevicesFixture (os) {}

    void TearDown() override
    {
        window.reset();
        DevicesFixture::TearDown();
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
        juce::PropertiesFile settings (ledra::settingsFileOptions (".settings"));
        settings.setValue (ledra::audioSetupKey, &setup);
    }

    /** The stored device setup, as the next run will read it. */
    std::unique_ptr<juce::XmlElement> storedSetup() const
    {
        juce::PropertiesFile settings (ledra::settingsFileOptions (".settings"));
        return settings.getXmlValue (ledra::audioSetupKey);
    }

    void startWindow()
    {
        ledra::AppWindow::Time time;
        time.now = [this] { return nowMs.load(); };
        time.suspended = [this] { return world.suspendedMs(); };
        time.tickedByHand = true;
        window = std::make_unique<ledra::AppWindow> (*devices, std::move (time));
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
        tick (ledra::DeviceWatch::checkPeriodTicks);
    }

    ledra::AppProcessor& processor() { return *window->getAppProcessor(); }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor().parameterState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void setMode (int mode) { setParameter (ledra::ParameterIds::mode, (float) mode); }

    /** The window's device choices, as the editor makes them. */
    ledra::DeviceControls& controls() { return window->getDeviceControls(); }

    /** Writes the DAW port's name as a previous run would have left it. */
    void rememberPortName (const juce::String& name)
    {
        juce::PropertiesFile mcu (ledra::settingsFileOptions (".mcu"));
        mcu.setValue (ledra::mcuPortNameKey, name);
    }

    /** Chooses the DAW's port as the musician does in the editor: kept, and opened at once. */
    void choosePort (const juce::String& name) { controls().chooseMcuPort (name); }

    /** True when a message on the port reaches the window's receiver. */
    bool windowHears (sim::InputDevice& input)
    {
        const int before = controls().mcuPort().inboundCount.load();
        input.send ({0xB0, 0x7F, 0x00}); // a controller the receiver ignores
        return controls().mcuPort().inboundCount.load() > before;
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
    std::unique_ptr<ledra::AppWindow> window;
};
