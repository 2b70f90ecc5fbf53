#pragma once

#include "SimulatedMidi.h"
#include "TestEnvironment.h"
#include "app/AppWindow.h"
#include "midi/JuceMidiDevices.h"
#include "platform/Log.h"
#include "platform/SettingsFiles.h"
#include "processor/AppProcessor.h"

#include <juce_events/juce_events.h>

#include <memory>

/** The main window as the program runs it, on simulated devices: a fresh
    home with a log, a Launchpad chosen as the default output, a virtual
    port stored as the MCU port, and the processor prepared for 48 kHz and
    512-sample blocks. Members are torn down in reverse, window first. */
struct BenchWindow
{
    BenchWindow (const juce::String& banner, std::shared_ptr<sim::OutputDevice> launchpad, const juce::String& portName)
    {
        testenv::ignoreXErrors();
        // Both directions of its port: its answers and buttons come back.
        if (auto* lp = dynamic_cast<sim::Launchpad*> (launchpad.get()))
            lp->connectInput (world.addInput ("Launchpad Mini MK3", "lp"));

        world.addOutput ("Launchpad Mini MK3", "lp", std::move (launchpad));
        port = world.addVirtualPort (portName);
        {
            juce::PropertiesFile mcu (ledra::settingsFileOptions (".mcu"));
            mcu.setValue (ledra::mcuPortNameKey, portName);
        }

        logger = std::make_unique<ledra::TrimmableFileLogger> (ledra::getLogFile(), banner, 131072);
        juce::Logger::setCurrentLogger (logger.get());

        window = std::make_unique<ledra::AppWindow> (devices);
        devices.setDefaultOutput ("lp"); // chosen in the window
        processor().setRateAndBufferSizeDetails (48000.0, 512);
        processor().prepareToPlay (48000.0, 512);
    }

    ~BenchWindow()
    {
        window.reset();
        juce::Logger::setCurrentLogger (nullptr);
    }

    ledra::AppProcessor& processor() { return *window->getAppProcessor(); }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor().parameterState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::File home = testenv::useFreshHome();
    juce::ScopedJuceInitialiser_GUI juce;
    sim::MidiWorld world;
    sim::Platform platform {world};
    ledra::JuceMidiDevices devices {platform};
    sim::MidiWorld::VirtualPort port;
    std::unique_ptr<ledra::TrimmableFileLogger> logger;
    std::unique_ptr<ledra::AppWindow> window;
};
