// The DAW's Mackie Control port on the simulated platform: opened by name,
// what arrives decoded on the MIDI thread, the host's question answered.
#include "devices/McuPort.h"
#include "WindowFixture.h"
#include "platform/MidiRing.h"

#include <thread>

namespace
{
const juce::String portName = "LoopBe Internal MIDI";

/** Sends from a thread of its own, as the platform's MIDI thread delivers. */
void sendFromAnotherThread (sim::InputDevice& input, const std::vector<std::vector<int>>& messages)
{
    std::thread sender ([&] {
        for (const auto& bytes : messages)
        {
            std::vector<juce::uint8> data (bytes.begin(), bytes.end());
            input.send (juce::MidiMessage (data.data(), (int) data.size()));
        }
    });
    sender.join();
}

juce::MidiMessage bytesOf (const std::vector<int>& bytes)
{
    std::vector<juce::uint8> data (bytes.begin(), bytes.end());
    return juce::MidiMessage (data.data(), (int) data.size());
}

const std::vector<int> deviceQuery {0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7};
} // namespace

class McuPortTest : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        port = std::make_unique<McuPort> (*devices, state, [this] { return nowMs.load(); });
    }

    void TearDown() override
    {
        port.reset();
        DevicesFixture::TearDown();
    }

    /** The DAW's port plugged in and opened. */
    sim::MidiWorld::VirtualPort openDawPort()
    {
        auto daw = world.addVirtualPort (portName);
        EXPECT_TRUE (port->open (portName));
        EXPECT_TRUE (daw.input->isListening());
        return daw;
    }

    ledra::McuMeterState state;
    std::atomic<double> nowMs {5000.0};
    std::unique_ptr<McuPort> port;
};

TEST_F (McuPortTest, OpensInputAndOutputOfTheNameAndClosesThemBeforeAReopen)
{
    auto daw = world.addVirtualPort (portName);
    EXPECT_TRUE (port->open (portName));
    EXPECT_EQ (lines(), juce::StringArray ("MCU port closed: (none)", "MCU input opened: " + portName, "MCU output opened: " + portName));
    EXPECT_TRUE (port->isOpen());
    EXPECT_TRUE (daw.input->isListening());
    EXPECT_NE (port->output, nullptr);
    EXPECT_EQ (port->openName, portName);

    const int start = lines().size();
    EXPECT_TRUE (port->open (portName));
    EXPECT_EQ (linesSince (start)[0], "MCU port closed: " + portName);

    const int inbound = port->inboundCount.load();
    port->close();
    EXPECT_FALSE (port->isOpen());
    EXPECT_TRUE (port->openName.isEmpty());
    EXPECT_EQ (lines()[lines().size() - 1], "MCU port closed: " + portName);
    daw.input->send ({0xD0, 0x35});
    EXPECT_EQ (port->inboundCount.load(), inbound) << "nothing is delivered after the close";
    EXPECT_EQ (state.receivedLevel (3), 0);
    EXPECT_TRUE (daw.output->messages().empty()) << "the port only listens";
}

TEST_F (McuPortTest, WhatOpensOfAName)
{
    world.addInput ("Input only", "in-only");
    world.addOutput ("Output only", "out-only", std::make_shared<sim::RecordingOutput>());
    world.addVirtualPort (portName);

    struct Case
    {
        juce::String name;
        bool opens;
        bool withOutput;
        juce::StringArray logged;
    };

    for (const auto& c : {Case {"Input only", true, false, {"MCU port closed: (none)", "MCU input opened: Input only"}},
                          Case {"Output only", false, true, {"MCU port closed: (none)", "MCU output opened: Output only"}},
                          Case {portName.toLowerCase(), false, false, {"MCU port closed: (none)"}}, // names are compared exactly
                          Case {{}, false, false, {"MCU port closed: (none)"}}})
    {
        SCOPED_TRACE (c.name);
        port->close();
        const int start = lines().size();
        EXPECT_EQ (port->open (c.name), c.opens);
        EXPECT_EQ (linesSince (start), c.logged);
        EXPECT_EQ (port->isOpen(), c.opens);
        EXPECT_EQ (port->output != nullptr, c.withOutput);
        EXPECT_EQ (port->openName, c.opens ? c.name : juce::String());
    }
}

TEST_F (McuPortTest, RefusesTheLaunchpadsOwnPortEvenWithAnInputOfThatName)
{
    addLaunchpad ("lp-out", "Launchpad Mini MK3");
    world.addInput ("Launchpad Mini MK3", "lp-in");
    devices->setDefaultOutput ("lp-out");

    EXPECT_FALSE (port->open ("Launchpad Mini MK3"));
    EXPECT_EQ (lines(), juce::StringArray ("MCU port closed: (none)", juce::String::fromUTF8 ("BLOCKED: refusing to open \"Launchpad Mini MK3\" as MCU port \xe2\x80\x94 it is already the Launchpad output device.")));
    EXPECT_TRUE (port->refusedLaunchpadPort);
    EXPECT_EQ (world.openInputCount(), 0);
    EXPECT_EQ (port->output, nullptr);

    // Once the Launchpad is another device, the name opens.
    devices->setDefaultOutput ({});
    EXPECT_TRUE (port->open ("Launchpad Mini MK3"));
    EXPECT_FALSE (port->refusedLaunchpadPort);
}

TEST_F (McuPortTest, ThreadedDecodesOnTheMidiThread)
{
    auto daw = openDawPort();
    nowMs = 4242.0;
    sendFromAnotherThread (*daw.input, {{0xD0, 0x35}});
    EXPECT_EQ (state.receivedLevel (3), 5);
    EXPECT_EQ (state.receivedAtMs (3), 4242.0);
    EXPECT_EQ (state.lastMessageMs.load(), 4242.0);

    sendFromAnotherThread (*daw.input, {{0xD0, 0x3E}});
    EXPECT_TRUE (state.overload[3].load());
    EXPECT_EQ (state.receivedLevel (3), 5);
    sendFromAnotherThread (*daw.input, {{0xD0, 0x3F}});
    EXPECT_FALSE (state.overload[3].load());

    sendFromAnotherThread (*daw.input, {{0xDF, 0x47}});
    EXPECT_EQ (state.receivedLevel (4), 0) << "only channel 1 is the surface's";
    sendFromAnotherThread (*daw.input, {{0xD0, 0x47}});
    EXPECT_EQ (state.receivedLevel (4), 7);

    nowMs = 9999.0;
    sendFromAnotherThread (*daw.input, {{0x90, 0x02, 0x7F}});
    EXPECT_TRUE (state.armed[2].load());
    sendFromAnotherThread (*daw.input, {{0x80, 0x02, 0x40}});
    EXPECT_FALSE (state.armed[2].load());
    EXPECT_EQ (state.lastMessageMs.load(), 4242.0) << "only meters count for staleness";

    EXPECT_EQ (port->inboundCount.load(), 7);
    EXPECT_TRUE (describeMidiRing().endsWith ("  80 02 40\n"));
}

TEST_F (McuPortTest, OtherMessagesOnlyCount)
{
    auto daw = openDawPort();
    sendFromAnotherThread (*daw.input, {{0x90, 0x08, 0x7F}, {0xB0, 0x10, 0x41}, {0x91, 0x02, 0x7F}, {0xD3, 0x3C}});
    EXPECT_EQ (port->inboundCount.load(), 4);

    for (int s = 0; s < 8; ++s)
    {
        EXPECT_EQ (state.receivedLevel (s), 0);
        EXPECT_FALSE (state.armed[(size_t) s].load());
    }

    EXPECT_EQ (state.lastMessageMs.load(), 0.0);
}

TEST_F (McuPortTest, ProbeLogsTheFirstTwentyAfterEveryOpen)
{
    auto daw = openDawPort();
    const int start = lines().size();
    std::vector<std::vector<int>> messages;

    for (int i = 0; i < 21; ++i)
        messages.push_back ({0xD0, 0x30 + (i % 14)});

    sendFromAnotherThread (*daw.input, messages);
    const auto logged = linesSince (start);
    ASSERT_EQ (logged.size(), 20);
    EXPECT_EQ (logged[0], "PROBE[1/20] d0 30");
    EXPECT_EQ (logged[19], "PROBE[20/20] d0 35");

    port->open (portName);
    const int afterReopen = lines().size();
    sendFromAnotherThread (*daw.input, {{0x90, 0x02, 0x7F}});
    EXPECT_EQ (linesSince (afterReopen), juce::StringArray ("PROBE[1/20] 90 02 7f"));
}

TEST_F (McuPortTest, LongSysExProbeLineIsCut)
{
    auto daw = openDawPort();
    const int start = lines().size();
    std::vector<int> sysex {0xF0};

    for (int i = 0; i < 998; ++i)
        sysex.push_back (i & 0x7F);

    sysex.push_back (0xF7);
    sendFromAnotherThread (*daw.input, {sysex});

    const auto logged = linesSince (start);
    ASSERT_EQ (logged.size(), 1);
    EXPECT_TRUE (logged[0].startsWith ("PROBE[1/20] f0 00 01 02 "));
    EXPECT_TRUE (logged[0].endsWith (" ... (1000 bytes)")) << logged[0];
    EXPECT_LT (logged[0].length(), 200);
    EXPECT_EQ (port->inboundCount.load(), 1);
}

TEST_F (McuPortTest, QuietSinceTheLastMessageOrTheOpen)
{
    auto daw = openDawPort();
    EXPECT_FALSE (port->heardSinceOpen());
    nowMs = nowMs + 1500.0;
    EXPECT_DOUBLE_EQ (port->quietMs(), 1500.0) << "counted from the open while nothing came";

    ASSERT_TRUE (daw.input->send ({0xB0, 0x7F, 0x00}));
    EXPECT_TRUE (port->heardSinceOpen());
    EXPECT_DOUBLE_EQ (port->quietMs(), 0.0);
    nowMs = nowMs + 250.0;
    EXPECT_DOUBLE_EQ (port->quietMs(), 250.0);

    nowMs = nowMs + 1000.0;
    port->open (portName);
    EXPECT_FALSE (port->heardSinceOpen()) << "a reopened port has heard nothing yet";
    EXPECT_DOUBLE_EQ (port->quietMs(), 0.0);
}

TEST_F (McuPortTest, TheHostsDeviceQueryIsAnsweredOnceOnThePortsOutput)
{
    auto daw = openDawPort();

    // Queries for an extender (15) or a Logic Control (10, 11) are not ours.
    for (int device : {0x15, 0x10, 0x11})
        daw.input->send ({0xF0, 0x00, 0x00, 0x66, device, 0x00, 0xF7});

    daw.input->send (bytesOf (deviceQuery));
    daw.input->send ({0xD0, 0x35});
    port->answerDeviceQuery();
    port->answerDeviceQuery();

    // F0, the header 00 00 66 14, 01 "host connection query", a 7-byte serial, a 4-byte challenge, F7.
    const auto sent = daw.output->messages();
    ASSERT_EQ (sent.size(), 1u) << "only the answer is ever sent on the port";
    const auto* bytes = sent[0].getRawData();
    ASSERT_EQ (sent[0].getRawDataSize(), 18);
    EXPECT_EQ (std::vector<juce::uint8> (bytes, bytes + 6), (std::vector<juce::uint8> {0xF0, 0x00, 0x00, 0x66, 0x14, 0x01}));
    EXPECT_EQ (bytes[17], 0xF7);

    for (int i = 1; i < 17; ++i)
        EXPECT_LT (bytes[i], 0x80) << "data bytes are 7-bit";

    EXPECT_EQ (countLines ("MCU handshake answered"), 1);
    EXPECT_EQ (state.receivedLevel (3), 5) << "the meters still decode";

    // A host that reconnects asks again, and is answered again.
    daw.input->send (bytesOf (deviceQuery));
    port->answerDeviceQuery();
    EXPECT_EQ (daw.output->messages().size(), 2u);
    EXPECT_EQ (countLines ("MCU handshake answered"), 2);
}

TEST_F (McuPortTest, AQueryOnAPortWithoutAnOutputIsReportedOncePerOpen)
{
    auto input = world.addInput ("DAW out", "daw-in");
    ASSERT_TRUE (port->open ("DAW out"));

    for (int i = 0; i < 3; ++i)
    {
        input->send (bytesOf (deviceQuery));
        port->answerDeviceQuery();
    }

    EXPECT_EQ (countLines ("WARNING: MCU handshake not answered"), 1);
    EXPECT_EQ (countLines ("MCU handshake answered"), 0);

    port->open ("DAW out");
    input->send (bytesOf (deviceQuery));
    port->answerDeviceQuery();
    EXPECT_EQ (countLines ("WARNING: MCU handshake not answered"), 2);
}
