// JACK MIDI as the program's device layer, against a real JACK server of the
// test's own: the lists as other clients' ports, messages crossing whole and in
// order, delivery off JACK's thread, ports that come and go, a server that
// stops and returns, and what cannot cross.
#include "midi/JackMidiDevices.h"
#include "CountingListeners.h"
#include "JackTestServer.h"
#include "SimulatedLaunchpad.h"
#include "TestEnvironment.h"
#include "devices/DeviceWatch.h"
#include "devices/McuPort.h"
#include "grid/LaunchpadProtocol.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace ledra;

namespace
{
using Bytes = std::vector<juce::uint8>;

Bytes bytesOf (const juce::MidiMessage& message)
{
    return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
}

const juce::MidiDeviceInfo* findNamed (const juce::Array<juce::MidiDeviceInfo>& list, const juce::String& name)
{
    for (const auto& device : list)
        if (device.name == name)
            return &device;

    return nullptr;
}

/** Keeps what arrives, and on which thread. */
struct Receiver : juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        std::unique_lock<std::mutex> guard (lock);
        messages.push_back (bytesOf (message));
        arrived.notify_all();
        arrived.wait (guard, [this] { return ! holding; });
    }

    bool waitFor (size_t count)
    {
        std::unique_lock<std::mutex> guard (lock);
        return arrived.wait_for (guard, std::chrono::seconds (10), [&] { return messages.size() >= count; });
    }

    std::vector<Bytes> got()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return messages;
    }

    void hold (bool shouldHold)
    {
        const std::lock_guard<std::mutex> guard (lock);
        holding = shouldHold;
        arrived.notify_all();
    }

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Bytes> messages;
    bool holding = false;
};
} // namespace

class JackMidi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        getLogFile().getParentDirectory().createDirectory();
        logger = std::make_unique<TrimmableFileLogger> (getLogFile(), "=== test ===", 131072);
        juce::Logger::setCurrentLogger (logger.get());

        // On a loaded machine jackd now and then refuses new clients after a
        // failed notification ("Cannot notify add client"), its fault, not
        // ours: a fresh server, at most three times.
        for (int attempt = 1; attempt <= 3 && devices == nullptr; ++attempt)
        {
            devices.reset();
            launchpad.reset();
            daw.reset();
            ASSERT_TRUE (server.start()) << "no JACK server";
            daw = std::make_unique<jacktest::Peer> ("daw");
            launchpad = std::make_unique<jacktest::Peer> ("launchpad");

            if (! daw->isConnected() || ! launchpad->isConnected())
                continue;

            daw->addInput ("mackie control in");
            daw->addOutput ("mackie control out");
            daw->addOutput ("clock out");
            launchpad->addInput ("midi_in");
            devices = JackMidiDevices::connect ("Ledra MIDI");
        }

        ASSERT_NE (devices, nullptr) << "JACK took no clients on three fresh servers";
    }

    void TearDown() override
    {
        devices.reset();
        launchpad.reset();
        daw.reset();
        server.stop();
        juce::Logger::setCurrentLogger (nullptr);
        logger.reset();
    }

    juce::String identifierOf (const juce::Array<juce::MidiDeviceInfo>& list, const juce::String& name)
    {
        const auto* device = findNamed (list, name);
        return device != nullptr ? device->identifier : juce::String();
    }

    int countLines (const juce::String& prefix)
    {
        int count = 0;

        for (const auto& line : testenv::loggedLines())
            count += line.startsWith (prefix) ? 1 : 0;

        return count;
    }

    jacktest::Server server;
    std::unique_ptr<TrimmableFileLogger> logger;
    std::unique_ptr<jacktest::Peer> daw, launchpad;
    std::unique_ptr<JackMidiDevices> devices;
};

TEST_F (JackMidi, OtherClientsPortsAreTheDevicesAndAPairIsListedOnce)
{
    const auto outputs = devices->getAvailableOutputs();
    const auto inputs = devices->getAvailableInputs();

    juce::StringArray outputNames, inputNames;

    for (const auto& d : outputs)
        outputNames.add (d.name);

    for (const auto& d : inputs)
        inputNames.add (d.name);

    outputNames.sort (false);
    inputNames.sort (false);
    EXPECT_EQ (outputNames, juce::StringArray ("daw:mackie control", "launchpad:midi_in"));
    EXPECT_EQ (inputNames, juce::StringArray ("daw:clock out", "daw:mackie control"));

    // The two sides of the pair are two ports, so two identifiers.
    const auto out = identifierOf (outputs, "daw:mackie control");
    const auto in = identifierOf (inputs, "daw:mackie control");
    EXPECT_TRUE (out.isNotEmpty() && in.isNotEmpty());
    EXPECT_NE (out, in);
}

TEST_F (JackMidi, SentMessagesArriveWholeAndInOrder)
{
    devices->setDefaultOutput (identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in"));
    auto* output = devices->getDefaultOutput();
    ASSERT_NE (output, nullptr);

    std::vector<Bytes> sent;

    for (const auto event : ledra::takeoverSequence (ledra::launchpadModel (0)))
        sent.push_back (bytesOf (event.getMessage())); // 9 and 408 bytes

    for (int i = 0; i < 50; ++i)
        sent.push_back ({0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x03, 0x03, (juce::uint8) (11 + i % 8), (juce::uint8) i, 0, 0, 0xF7});

    for (const auto& message : sent)
        output->sendMessageNow (juce::MidiMessage (message.data(), (int) message.size()));

    ASSERT_TRUE (launchpad->waitForMessages ("midi_in", sent.size()));
    EXPECT_EQ (launchpad->received ("midi_in"), sent);

    // As the device takes them.
    sim::Launchpad device;

    for (const auto& message : launchpad->received ("midi_in"))
        device.receive (juce::MidiMessage (message.data(), (int) message.size()));

    EXPECT_EQ (device.mode(), sim::Launchpad::Mode::programmer);
    EXPECT_EQ (device.led (11).red, 48);
    EXPECT_EQ (device.unparsedCount(), 0);
}

TEST_F (JackMidi, InboundIsDeliveredOffJacksThreadAndNotAfterStop)
{
    Receiver receiver, other;
    auto input = devices->openInput (identifierOf (devices->getAvailableInputs(), "daw:mackie control"), &receiver);
    ASSERT_NE (input, nullptr);
    input->start();

    // While the receiver holds its first message, JACK keeps running: what is
    // sent meanwhile still reaches the Launchpad, and more arrives afterwards.
    receiver.hold (true);
    daw->send ("mackie control out", {0xD0, 0x35});
    ASSERT_TRUE (receiver.waitFor (1));

    devices->setDefaultOutput (identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in"));
    devices->getDefaultOutput()->sendMessageNow (programmerModeMessage (ledra::launchpadModel (0), true));
    EXPECT_TRUE (launchpad->waitForMessages ("midi_in", 1)) << "JACK's thread waited for the receiver";
    daw->send ("mackie control out", {0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7});
    receiver.hold (false);
    ASSERT_TRUE (receiver.waitFor (2));
    EXPECT_EQ (receiver.got(), (std::vector<Bytes> {{0xD0, 0x35}, {0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7}}));

    // After stop, nothing: a message sent before one to another input is
    // handled first, so once the other has its message the first was dropped.
    input->stop();
    auto clock = devices->openInput (identifierOf (devices->getAvailableInputs(), "daw:clock out"), &other);
    ASSERT_NE (clock, nullptr);
    clock->start();
    daw->send ("mackie control out", {0xD0, 0x36});
    daw->send ("clock out", {0xF8});
    ASSERT_TRUE (other.waitFor (1));
    EXPECT_EQ (receiver.got().size(), 2u);
}

TEST_F (JackMidi, APortRegisteredAgainUnderItsConnectionIsANewDevice)
{
    const auto before = identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in");
    devices->setDefaultOutput (before);
    ASSERT_NE (devices->getDefaultOutput(), nullptr);

    // Replugged between two looks at the lists: the name is back, but not
    // the connection, so it is listed as another device.
    launchpad->removePort ("midi_in");
    launchpad->addInput ("midi_in");
    // The lost connection shows once JACK's graph has changed, a cycle or
    // more later on a busy machine.
    juce::String after;
    testenv::runUntil ([&] {
                           after = identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in");
                           return after.isNotEmpty() && after != before; },
                       10000);
    EXPECT_TRUE (after.isNotEmpty());
    EXPECT_NE (after, before);

    // Selected again, as the window does after a replug, it receives.
    devices->setDefaultOutput (after);
    ASSERT_NE (devices->getDefaultOutput(), nullptr);
    devices->getDefaultOutput()->sendMessageNow (programmerModeMessage (ledra::launchpadModel (0), true));
    EXPECT_TRUE (launchpad->waitForMessages ("midi_in", 1));

    // A port nobody is connected to keeps its identifier.
    const auto clock = identifierOf (devices->getAvailableInputs(), "daw:clock out");
    EXPECT_EQ (identifierOf (devices->getAvailableInputs(), "daw:clock out"), clock);
}

// A patchbay or session manager that removes a connection of ours made the
// musician's decision: it is noticed, and not made again, until the device is
// chosen again. The device stays the same device.
TEST_F (JackMidi, AConnectionAnotherProgramRemovesIsLeftRemovedUntilChosenAgain)
{
    const auto identifier = identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in");
    devices->setDefaultOutput (identifier);

    // Listing at once after connecting: a connection still on its way
    // (PipeWire makes links a few milliseconds after being asked) is no loss.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in"), identifier);

    ASSERT_TRUE (testenv::runUntil ([&] { return launchpad->connections ("midi_in") == 1; }));
    devices->getAvailableOutputs();
    EXPECT_FALSE (devices->getDefaultOutput()->wasDisconnectedElsewhere());

    ASSERT_TRUE (daw->disconnect (devices->ownPortName (true, 0).toStdString(), "launchpad:midi_in"));
    ASSERT_TRUE (testenv::runUntil ([&] {
        devices->getAvailableOutputs();
        return devices->getDefaultOutput()->wasDisconnectedElsewhere();
    }));

    // Still the same device, and left alone: a few listings later it is
    // still not connected. (The Launchpad's side sees the removal on its own
    // time on PipeWire; and a connection asked for would be in the graph
    // within a few cycles.)
    ASSERT_TRUE (testenv::runUntil ([&] { return launchpad->connections ("midi_in") == 0; }));

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in"), identifier);

    launchpad->waitCycles (4);
    EXPECT_EQ (launchpad->connections ("midi_in"), 0);
    EXPECT_EQ (devices->getDefaultOutputIdentifier(), identifier);

    // Chosen again (through none, as the same choice would change nothing): connected, and it receives.
    devices->setDefaultOutput ({});
    devices->setDefaultOutput (identifier);
    EXPECT_FALSE (devices->getDefaultOutput()->wasDisconnectedElsewhere());
    devices->getDefaultOutput()->sendMessageNow (programmerModeMessage (ledra::launchpadModel (0), true));
    EXPECT_TRUE (launchpad->waitForMessages ("midi_in", 1));
}

// The device watch on real JACK ports: the Launchpad disconnected by another
// program is said once, left alone (nothing sent, never reconnected), taken
// again when the musician chooses it, and back when the other program
// reconnects it.
TEST_F (JackMidi, TheWatchLeavesALaunchpadDisconnectedElsewhereAloneUntilChosenAgain)
{
    DeviceWatch watch (*devices);
    int lost = 0, back = 0;
    watch.onLaunchpadLost = [&] { ++lost; };
    watch.onLaunchpadBack = [&] (MidiOutputPort&) { ++back; };
    devices->setDefaultOutput (identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in"));
    watch.launchpad.followDefaultOutput();

    double nowMs = 1000.0;
    const auto check = [&] {
        for (int i = 0; i < DeviceWatch::checkPeriodTicks; ++i)
            watch.tick (nowMs += 8.0, 0.0);
    };

    ASSERT_TRUE (testenv::runUntil ([&] { return launchpad->connections ("midi_in") == 1; }));
    check();
    ASSERT_TRUE (daw->disconnect (devices->ownPortName (true, 0).toStdString(), "launchpad:midi_in"));
    ASSERT_TRUE (testenv::runUntil ([&] { check(); return lost > 0; }));
    // the Launchpad's side sees the removal on its own time on PipeWire
    ASSERT_TRUE (testenv::runUntil ([&] { return launchpad->connections ("midi_in") == 0; }));

    for (int i = 0; i < 5; ++i)
        check();

    launchpad->waitCycles (4); // a connection asked for would be in the graph by now

    EXPECT_EQ (lost, 1);
    EXPECT_EQ (back, 0);
    EXPECT_EQ (countLines ("Launchpad disconnected by another program: launchpad:midi_in"), 1);
    EXPECT_EQ (countLines ("Launchpad lost"), 0) << "still there, only not ours";
    EXPECT_EQ (watch.launchpad.getState(), LaunchpadPresence::State::disconnected);
    EXPECT_EQ (watch.launchpad.output(), nullptr) << "nothing is sent to it";
    EXPECT_EQ (launchpad->connections ("midi_in"), 0) << "not fought";

    // Chosen again by the musician: connected, and taken over again.
    EXPECT_FALSE (watch.takeLaunchpadAgain ("another device"));
    EXPECT_TRUE (watch.takeLaunchpadAgain (watch.launchpad.getDevice().identifier));
    EXPECT_EQ (back, 1);
    EXPECT_EQ (countLines ("Launchpad chosen again: launchpad:midi_in"), 1);
    ASSERT_TRUE (testenv::runUntil ([&] { return launchpad->connections ("midi_in") == 1; }));
    check();
    EXPECT_EQ (watch.launchpad.getState(), LaunchpadPresence::State::present);

    // Removed, then made again by the other program (a session manager
    // restoring its own links): ours again, taken over afresh.
    ASSERT_TRUE (daw->disconnect (devices->ownPortName (true, 0).toStdString(), "launchpad:midi_in"));
    ASSERT_TRUE (testenv::runUntil ([&] { check(); return lost == 2; }));
    ASSERT_TRUE (daw->connect (devices->ownPortName (true, 0).toStdString(), "launchpad:midi_in"));
    ASSERT_TRUE (testenv::runUntil ([&] { check(); return back == 2; }));
    EXPECT_EQ (countLines ("Launchpad connected again: launchpad:midi_in"), 1);
}

TEST_F (JackMidi, TheDawPortsConnectionRemovedElsewhereIsNoticedOnTheOpenPort)
{
    Receiver receiver;
    auto input = devices->openInput (identifierOf (devices->getAvailableInputs(), "daw:mackie control"), &receiver);
    ASSERT_NE (input, nullptr);
    input->start();
    // Made, and seen made by a listing.
    ASSERT_TRUE (testenv::runUntil ([&] { return daw->connections ("mackie control out") == 1; }));
    devices->getAvailableInputs();

    ASSERT_TRUE (daw->disconnect ("daw:mackie control out", devices->ownPortName (false, 0).toStdString()));
    ASSERT_TRUE (testenv::runUntil ([&] {
        devices->getAvailableInputs();
        return input->wasDisconnectedElsewhere();
    }));
    EXPECT_EQ (daw->connections ("mackie control out"), 0) << "not made again";

    // Replugged (the DAW restarted its port): another device, nothing to keep.
    const auto before = identifierOf (devices->getAvailableInputs(), "daw:mackie control");
    daw->removePort ("mackie control out");
    daw->addOutput ("mackie control out");
    ASSERT_TRUE (testenv::runUntil ([&] {
        const auto now = identifierOf (devices->getAvailableInputs(), "daw:mackie control");
        return now.isNotEmpty() && now != before;
    }));
}

// The DAW's port as the window follows it: a connection another program
// removes is said once, and so is that program making it again.
TEST_F (JackMidi, TheDawPortsConnectionMadeAgainElsewhereIsSaidOnce)
{
    McuMeterState state;
    McuPort port (*devices, state, [] { return juce::Time::getMillisecondCounterHiRes(); });
    ASSERT_TRUE (port.open ("daw:mackie control"));
    // Made, and seen made by a listing.
    ASSERT_TRUE (testenv::runUntil ([&] { return daw->connections ("mackie control out") == 1; }));
    devices->getAvailableInputs();
    EXPECT_FALSE (port.followConnection());

    const auto ours = devices->ownPortName (false, 0).toStdString();
    const auto followed = [&] {
        devices->getAvailableInputs();
        return port.followConnection();
    };

    ASSERT_TRUE (daw->disconnect ("daw:mackie control out", ours));
    ASSERT_TRUE (testenv::runUntil (followed));
    EXPECT_TRUE (port.isDisconnectedElsewhere());

    // Made again by the other program (a session manager restoring its links).
    ASSERT_TRUE (daw->connect ("daw:mackie control out", ours));
    ASSERT_TRUE (testenv::runUntil (followed));
    EXPECT_FALSE (port.isDisconnectedElsewhere());
    EXPECT_FALSE (followed()) << "said once";
    EXPECT_EQ (countLines ("MCU port disconnected by another program: daw:mackie control"), 1);
    EXPECT_EQ (countLines ("MCU port connected again: daw:mackie control"), 1);
}

TEST_F (JackMidi, AServerThatStopsTakesTheDevicesAndOneThatReturnsBringsThemBack)
{
    testenv::CountingChangeListener listener;
    devices->addChangeListener (&listener);
    devices->setDefaultOutput (identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in"));
    EXPECT_EQ (listener.count, 1);

    launchpad.reset();
    daw.reset();
    server.stop();

    // The lists may empty a moment before JACK tells of the shutdown.
    ASSERT_TRUE (testenv::runUntil ([&] { return devices->getAvailableOutputs().isEmpty() && countLines ("JACK server stopped") > 0; },
                                    10000));
    EXPECT_NO_THROW (devices->getDefaultOutput()->sendMessageNow (programmerModeMessage (ledra::launchpadModel (0), true)));
    EXPECT_EQ (countLines ("JACK server stopped"), 1);

    ASSERT_TRUE (server.start());
    launchpad = std::make_unique<jacktest::Peer> ("launchpad");
    launchpad->addInput ("midi_in");

    // Tried about once a second: listed again once a server answers.
    ASSERT_TRUE (testenv::runUntil ([&] { return findNamed (devices->getAvailableOutputs(), "launchpad:midi_in") != nullptr; },
                                    10000));
    EXPECT_EQ (countLines ("JACK server running again"), 1);
    EXPECT_EQ (countLines ("JACK server stopped"), 1);

    devices->setDefaultOutput (identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in"));
    devices->getDefaultOutput()->sendMessageNow (programmerModeMessage (ledra::launchpadModel (0), true));
    EXPECT_TRUE (launchpad->waitForMessages ("midi_in", 1));
    devices->removeChangeListener (&listener);
}

TEST_F (JackMidi, WhatCannotCrossIsDroppedAndCountedWithoutWaiting)
{
    Receiver receiver;
    auto input = devices->openInput (identifierOf (devices->getAvailableInputs(), "daw:mackie control"), &receiver);
    input->start();

    // Too long to take in: counted, not delivered; the next one comes. (A
    // PipeWire running at a short period cannot carry it at all: its port
    // buffers hold 4 bytes a frame. Then nothing arrives to count.)
    Bytes longSysEx (JackMidiDevices::maxMessageBytes + 1, 0x01);
    longSysEx.front() = 0xF0;
    longSysEx.back() = 0xF7;
    daw->send ("mackie control out", longSysEx);
    daw->send ("mackie control out", {0xD0, 0x35});
    ASSERT_TRUE (receiver.waitFor (1));
    EXPECT_EQ (receiver.got().front(), (Bytes {0xD0, 0x35}));
    const int carried = 1 - daw->unsendable ("mackie control out");
    EXPECT_EQ (devices->droppedInbound(), carried);

    if (! jacktest::Server::isPipeWire())
    {
        EXPECT_EQ (carried, 1) << "jackd2's port buffers hold a message of this size";
    }

    // A server held still takes nothing: sends fill the ring, and the rest
    // is dropped at once rather than waited for.
    devices->setDefaultOutput (identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in"));
    auto* output = devices->getDefaultOutput();
    const auto frame = allPadsColourMessage (ledra::launchpadModel (0), 1, 2, 3);
    server.pause();

    for (int i = 0; i < 200; ++i)
        output->sendMessageNow (frame);

    server.resume();
    EXPECT_GT (devices->droppedOutbound(), 0);
    EXPECT_LT (devices->droppedOutbound(), 200);

    // The drops reach the log, counted.
    ASSERT_TRUE (testenv::runUntil ([&] {
                                        devices->getAvailableOutputs();
                                        return countLines ("JACK MIDI: ") >= 2; },
                                    5000));
}

// libjack waits without limit for a server that does not answer (stopped,
// hung): closing the DAW's port and the whole layer at quit must not.
TEST_F (JackMidi, AServerThatDoesNotAnswerHoldsUpNeitherAClosingPortNorTheQuit)
{
    Receiver receiver;
    auto input = devices->openInput (identifierOf (devices->getAvailableInputs(), "daw:mackie control"), &receiver);
    ASSERT_NE (input, nullptr);
    devices->setDefaultOutput (identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in"));
    devices->getDefaultOutput()->sendMessageNow (programmerModeMessage (ledra::launchpadModel (0), false)); // the release at quit

    server.pause();
    std::atomic<bool> done {false};
    std::thread quit ([&] {
        input.reset();
        devices.reset();
        done = true;
    });

    // A failure detector for a hang, not a pace.
    const auto end = juce::Time::getMillisecondCounter() + 15000;

    while (! done && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);

    server.resume();
    quit.join();
    EXPECT_TRUE (done.load());
    EXPECT_GE (countLines ("JACK server not answering: "), 1);
}

// At quit the process's end removes every connection: a busy server must
// not hold up the ports closed after the Launchpad was given back.
TEST_F (JackMidi, PortsClosedAtQuitWaitForNoDisconnection)
{
    Receiver receiver;
    auto input = devices->openInput (identifierOf (devices->getAvailableInputs(), "daw:mackie control"), &receiver);
    auto output = devices->openOutput (identifierOf (devices->getAvailableOutputs(), "daw:mackie control"));
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    devices->setDefaultOutput (identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in"));
    ASSERT_NE (devices->getDefaultOutput(), nullptr);

    devices->quitting();
    server.pause();
    input.reset();
    output.reset();
    devices->setDefaultOutput ({});
    server.resume();

    EXPECT_EQ (countLines ("JACK server not answering: a disconnection"), 0);
}

TEST_F (JackMidi, RestoredSetupSelectsTheStoredPortByIdentifierElseByName)
{
    const auto listed = identifierOf (devices->getAvailableOutputs(), "launchpad:midi_in");

    juce::XmlElement byName ("DEVICESETUP");
    byName.setAttribute ("defaultMidiOutput", "launchpad:midi_in");
    byName.setAttribute ("defaultMidiOutputDevice", "12345"); // a port of an earlier run
    testenv::CountingChangeListener listener;
    devices->addChangeListener (&listener);
    devices->attachDeviceManager (nullptr, &byName);
    EXPECT_EQ (devices->getDefaultOutputIdentifier(), listed);
    EXPECT_EQ (listener.count, 0) << "restoring is not a change";
    devices->removeChangeListener (&listener);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const testenv::ScopedFreshHome home;
    testenv::ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
