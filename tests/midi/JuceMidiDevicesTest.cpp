// The program's device layer: on the platform model, inputs keep receiving
// through any sequence of closes and opens (the shared ALSA input thread);
// on JUCE's own device manager, the lists and a missing output as JUCE
// gives them.
#include "midi/JuceMidiDevices.h"
#include "CountingListeners.h"
#include "SimulatedMidi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace ledra;

TEST (JuceMidiDevices, ThreadedInputsReceiveAfterAnySequenceOfClosesAndOpens)
{
    struct Step
    {
        const char* port; // the port to have open and started after this step; null closes
    };

    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };

    const Case cases[] = {
        {"reopen the same port", {{"A"}, {"A"}}},
        {"switch to another port", {{"A"}, {"B"}}},
        {"switch back and forth", {{"A"}, {"B"}, {"A"}, {"B"}}},
        {"close, then open again at once", {{"A"}, {nullptr}, {"A"}}},
        {"mode flips", {{"A"}, {nullptr}, {"A"}, {nullptr}, {"A"}, {nullptr}, {"A"}}},
        {"close, then another port", {{"A"}, {nullptr}, {"B"}}},
    };

    for (auto os : {sim::Os::linux, sim::Os::windows})
    {
        for (const auto& c : cases)
        {
            sim::MidiWorld world (os);
            sim::Platform platform (world);
            JuceMidiDevices devices (platform);
            auto a = world.addInput ("A", "a");
            auto b = world.addInput ("B", "b");
            testenv::CountingMidiCallback callback;
            std::unique_ptr<MidiInputPort> input;

            for (const auto& step : c.steps)
            {
                input.reset();

                if (step.port == nullptr)
                    continue;

                input = devices.openInput (juce::String (step.port) == "A" ? "a" : "b", &callback);
                ASSERT_NE (input, nullptr);
                input->start();
            }

            const auto& last = c.steps.back();
            auto& open = juce::String (last.port) == "A" ? *a : *b;
            auto& other = juce::String (last.port) == "A" ? *b : *a;
            const int before = callback.count.load();

            EXPECT_TRUE (open.send ({0xD0, 0x35})) << c.what;
            EXPECT_EQ (callback.count.load(), before + 1) << c.what << (os == sim::Os::linux ? " (Linux)" : " (Windows)");

            other.send ({0xD0, 0x35});
            EXPECT_EQ (callback.count.load(), before + 1) << c.what << ": a closed port is not heard";

            input->stop();
            open.send ({0xD0, 0x35});
            EXPECT_EQ (callback.count.load(), before + 1) << c.what << ": nothing after stop";
        }
    }
}

TEST (JuceMidiDevices, ListsAndAMissingOutputAsJucesDeviceManagerGivesThem)
{
    auto midi = JuceMidi::createSystem();
    JuceMidiDevices devices (*midi);
    juce::AudioDeviceManager manager;
    devices.attachDeviceManager (&manager, nullptr);
    testenv::CountingChangeListener listener;
    devices.addChangeListener (&listener);

    EXPECT_EQ (devices.getAvailableOutputs(), juce::MidiOutput::getAvailableDevices());
    EXPECT_EQ (devices.getAvailableInputs(), juce::MidiInput::getAvailableDevices());

    devices.setDefaultOutput ("no such device");
    EXPECT_EQ (devices.getDefaultOutput(), nullptr);
    EXPECT_EQ (devices.getDefaultOutputIdentifier(), "");
    EXPECT_EQ (listener.count, 1) << "the change is told even when nothing opened";
    EXPECT_EQ (devices.openOutput ("no such device"), nullptr);

    devices.setDefaultOutput ({});
    EXPECT_EQ (listener.count, 1) << "none was already selected";

    devices.removeChangeListener (&listener);
    devices.attachDeviceManager (nullptr, nullptr);
}
