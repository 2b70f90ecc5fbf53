#pragma once

#include "SimulatedMidiDevices.h"
#include "TestEnvironment.h"
#include "app/AppWindow.h"
#include "app/Log.h"
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>

/** A main window on simulated devices, with a log file and a test clock.
    The window's own timer is stopped: tests tick it by hand. */
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        getLogFile().getParentDirectory().createDirectory();
        getLogFile().deleteFile();
        logger = std::make_unique<TrimmableFileLogger> (getLogFile(), "=== test ===", 131072);
        juce::Logger::setCurrentLogger (logger.get());
    }

    void TearDown() override
    {
        window.reset();
        juce::Logger::setCurrentLogger (nullptr);
        logger.reset();

        for (auto& lp : launchpads)
            EXPECT_EQ (lp->unparsedCount(), 0) << "the Launchpad could not parse a message";
    }

    std::shared_ptr<sim::Launchpad> addLaunchpad (const juce::String& id, const juce::String& name = {})
    {
        auto lp = devices.addLaunchpad (name.isEmpty() ? "Launchpad " + id : name, id);
        launchpads.push_back (lp);
        return lp;
    }

    void startWindow()
    {
        window = std::make_unique<AppWindow> (devices, [this]
                                              { return nowMs.load(); });
        window->stopTimer();
    }

    /** A Launchpad remembered as the default output, and the window started
        and ticked through its takeover. */
    std::shared_ptr<sim::Launchpad> startWithLaunchpad()
    {
        auto lp = addLaunchpad ("lp-1");
        devices.rememberDefaultOutput ("lp-1");
        startWindow();
        tick (2);
        return lp;
    }

    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            window->timerCallback();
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

    sim::Devices devices;
    std::vector<std::shared_ptr<sim::Launchpad>> launchpads;
    std::unique_ptr<TrimmableFileLogger> logger;
    std::atomic<double> nowMs {1000000.0};
    std::unique_ptr<AppWindow> window;
};
