// The platform model against JUCE 7.0.5's behaviour: the lists, ports that
// swallow sends after an unplug, identifiers after a replug, the shared ALSA
// input thread, and the device manager's default output.
#include "CountingListeners.h"
#include "SimulatedMidi.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ledra;

namespace
{

bool listed (const juce::Array<juce::MidiDeviceInfo>& list, const juce::String& identifier)
{
    for (const auto& device : list)
        if (device.identifier == identifier)
            return true;

    return false;
}

/** Waits until the shared input thread has returned, as it does at its next poll wake-up. */
bool threadExits (sim::Platform& platform)
{
    return testenv::runUntil ([&] { return ! platform.inputThreadRunning(); });
}
} // namespace

TEST (SimulatedPlatform, UnpluggedOutputLeavesTheListAndItsOpenPortSwallowsSilently)
{
    sim::MidiWorld world;
    sim::Platform platform (world);
    auto lp = world.addLaunchpad ("Launchpad", "lp");
    auto port = platform.openOutput ("lp");
    ASSERT_NE (port, nullptr);

    world.unplug ("lp");
    EXPECT_FALSE (listed (platform.getAvailableOutputs(), "lp"));
    EXPECT_NO_THROW (port->sendMessageNow (juce::MidiMessage::noteOn (1, 1, 1.0f)));
    EXPECT_EQ (lp->droppedCount.load(), 1);
    EXPECT_EQ (lp->sendCount.load(), 0);
    EXPECT_EQ (platform.openOutput ("lp"), nullptr);
}

TEST (SimulatedPlatform, ReplugGivesANewIdentifierOnLinuxAndTheSameOnWindows)
{
    for (auto os : {sim::Os::linux, sim::Os::windows})
    {
        sim::MidiWorld world (os);
        sim::Platform platform (world);
        auto lp = world.addLaunchpad ("Launchpad", "lp");
        auto oldPort = platform.openOutput ("lp");
        oldPort->sendMessageNow (juce::MidiMessage::createSysExMessage (std::array<juce::uint8, 7> {0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x01}.data(), 7));
        ASSERT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);

        world.unplug ("lp");
        const auto identifier = world.replug ("lp");
        EXPECT_EQ (identifier == "lp", os == sim::Os::windows);
        EXPECT_TRUE (listed (platform.getAvailableOutputs(), identifier));
        EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::live) << "powered on afresh";

        oldPort->sendMessageNow (juce::MidiMessage::noteOn (1, 1, 1.0f));
        EXPECT_EQ (lp->droppedCount.load(), 1) << "a port opened before the replug stays dead";

        auto newPort = platform.openOutput (identifier);
        ASSERT_NE (newPort, nullptr);
        newPort->sendMessageNow (juce::MidiMessage::noteOn (1, 1, 1.0f));
        EXPECT_EQ (lp->sendCount.load(), 2);
    }
}

TEST (SimulatedPlatform, ThreadedLinuxInputStartedBeforeTheSharedThreadExitedIsDeaf)
{
    sim::MidiWorld world (sim::Os::linux);
    sim::Platform platform (world);
    auto daw = world.addInput ("DAW", "daw");
    testenv::CountingMidiCallback first, second;

    auto a = platform.openInput ("daw", &first);
    a->start();
    ASSERT_TRUE (daw->send ({0xD0, 0x35}));
    EXPECT_EQ (first.count.load(), 1);

    // Close and open again at once: the thread was only asked to exit.
    a.reset();
    auto b = platform.openInput ("daw", &second);
    b->start();
    ASSERT_TRUE (threadExits (platform));
    EXPECT_FALSE (daw->send ({0xD0, 0x35}, 300)) << "nothing delivers to the new input";
    EXPECT_EQ (second.count.load(), 0);

    // Stopping and starting once the thread has gone starts a new one.
    b->stop();
    b->start();
    EXPECT_TRUE (daw->send ({0xD0, 0x36}));
    EXPECT_GE (second.count.load(), 1);
}

TEST (SimulatedPlatform, ThreadedWindowsInputsKeepTheirOwnDelivery)
{
    sim::MidiWorld world (sim::Os::windows);
    sim::Platform platform (world);
    auto daw = world.addInput ("DAW", "daw");
    testenv::CountingMidiCallback callback;

    for (int i = 0; i < 3; ++i)
    {
        auto input = platform.openInput ("daw", &callback);
        input->start();
        ASSERT_TRUE (daw->send ({0xD0, 0x35})) << i;
    }

    EXPECT_EQ (callback.count.load(), 3);
    EXPECT_FALSE (daw->send ({0xD0, 0x35})) << "no input open";
}

TEST (SimulatedPlatform, DefaultOutputFollowsTheDeviceManagersRules)
{
    sim::MidiWorld world;
    sim::Platform platform (world);
    world.addLaunchpad ("Launchpad", "lp");
    testenv::CountingChangeListener listener;
    platform.addChangeListener (&listener);

    platform.setDefaultOutput ("lp");
    EXPECT_EQ (platform.getDefaultOutputIdentifier(), "lp");
    EXPECT_EQ (listener.count, 1);

    platform.setDefaultOutput ("lp");
    EXPECT_EQ (listener.count, 1) << "the identifier already selected changes nothing";

    platform.setDefaultOutput ("nowhere");
    EXPECT_EQ (platform.getDefaultOutput(), nullptr);
    EXPECT_EQ (platform.getDefaultOutputIdentifier(), "");
    EXPECT_EQ (listener.count, 2);

    platform.setDefaultOutput ("nowhere");
    EXPECT_EQ (listener.count, 3) << "what could not open is tried again";

    platform.removeChangeListener (&listener);
}

TEST (SimulatedPlatform, RestoredSetupOpensTheIdentifierIfListedElseTheName)
{
    struct Case
    {
        juce::String storedName, storedId, expected;
    };

    const Case cases[] = {
        {"Launchpad", "lp", "lp"},
        {"Launchpad", "gone", "lp"},
        {"Launchpad", "synth", "synth"}, // whatever device has the identifier now
        {"Nothing", "gone", ""},
    };

    for (const auto& c : cases)
    {
        sim::MidiWorld world;
        sim::Platform platform (world);
        world.addLaunchpad ("Launchpad", "lp");
        world.addOutput ("Synth", "synth", std::make_shared<sim::RecordingOutput>());
        juce::AudioDeviceManager manager;
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("defaultMidiOutput", c.storedName);
        setup.setAttribute ("defaultMidiOutputDevice", c.storedId);

        platform.attach (&manager, &setup);
        EXPECT_EQ (platform.getDefaultOutputIdentifier(), c.expected) << c.storedName << " " << c.storedId;
        platform.attach (nullptr, nullptr);
    }
}
