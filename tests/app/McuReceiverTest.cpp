#include "WindowFixture.h"
#include "platform/MidiRing.h"

#include <thread>

namespace
{
const juce::String portName = "LoopBe Internal MIDI";

/** Sends from a thread of its own, as the MIDI input thread would deliver. */
void sendFromAnotherThread (sim::InputDevice& input, const std::vector<std::vector<int>>& messages)
{
    std::thread sender ([&]
                        {
            for (const auto& bytes : messages)
            {
                std::vector<juce::uint8> data (bytes.begin(), bytes.end());
                input.send (juce::MidiMessage (data.data(), (int) data.size()));
            } });
    sender.join();
}
} // namespace

class McuReceiver : public WindowFixture
{
protected:
    void openPort()
    {
        port = world.addVirtualPort (portName);
        startWindow();
        window->openMcuPort (portName);
        ASSERT_TRUE (port.input->isListening());
    }

    sim::MidiWorld::VirtualPort port;
};

TEST_F (McuReceiver, SuccessfulOpenLogsInOrderAndTakesTheLaunchpad)
{
    port = world.addVirtualPort (portName);
    startWindow();
    const int start = lines().size();
    processor().mcuActive = false;
    window->dawFrame.setPad (0, 0, 0x1F);
    window->dawFrame.sent.fill (0);

    window->openMcuPort (portName);
    EXPECT_EQ (linesSince (start),
               juce::StringArray ("MCU port closed: (none)",
                                  "MCU input opened: " + portName,
                                  "MCU output opened: " + portName,
                                  juce::String::fromUTF8 ("NOTE: Launchpad MIDI input not yet opened \xe2\x80\x94 bank switching requires opening the Launchpad as both input and output.")));
    EXPECT_TRUE (port.input->isListening());
    EXPECT_NE (window->mcuPort.output, nullptr);
    EXPECT_EQ (window->mcuPort.openName, portName);
    EXPECT_TRUE (processor().mcuActive.load());
    EXPECT_EQ (window->dawFrame.pads[0], 0);
    EXPECT_EQ (window->dawFrame.sent[0], 0xFF);
    EXPECT_EQ (window->mcuPort.probeRemaining.load(), 20);

    // Reopening closes the open port first, by name.
    const int beforeReopen = lines().size();
    window->openMcuPort (portName);
    EXPECT_EQ (linesSince (beforeReopen)[0], "MCU port closed: " + portName);
}

TEST_F (McuReceiver, CloseWithNothingOpen)
{
    startWindow();
    processor().mcuActive = true;
    const int start = lines().size();
    window->closeMcuPort();
    EXPECT_EQ (linesSince (start), juce::StringArray ("MCU port closed: (none)"));
    EXPECT_FALSE (processor().mcuActive.load());
}

TEST_F (McuReceiver, ClosingStopsDeliveryAndSendsNothingOnThePort)
{
    openPort();
    window->closeMcuPort();
    EXPECT_FALSE (windowHears (*port.input));
    port.input->send ({0xD0, 0x35});
    EXPECT_EQ (window->mcuState.level[3].load(), 0);
    EXPECT_TRUE (port.output->messages().empty()); // the receiver only listens
    EXPECT_TRUE (window->mcuPort.openName.isEmpty());
}

TEST_F (McuReceiver, RefusesTheLaunchpadsOwnPortEvenWithAnInputOfThatName)
{
    addLaunchpad ("lp-out", "Launchpad Mini MK3");
    world.addInput ("Launchpad Mini MK3", "lp-in");
    rememberDefaultOutput ("lp-out");
    startWindow();
    const int start = lines().size();

    window->openMcuPort ("Launchpad Mini MK3");
    EXPECT_EQ (linesSince (start),
               juce::StringArray ("MCU port closed: (none)",
                                  juce::String::fromUTF8 ("BLOCKED: refusing to open \"Launchpad Mini MK3\" as MCU port \xe2\x80\x94 it is already the Launchpad output device.")));
    EXPECT_EQ (world.openInputCount(), 0);
    EXPECT_EQ (window->mcuPort.output, nullptr);
    EXPECT_FALSE (processor().mcuActive.load());
}

TEST_F (McuReceiver, InputWithoutOutputStillOpens)
{
    world.addInput ("DAW out", "daw-in");
    startWindow();
    const int start = lines().size();
    window->openMcuPort ("DAW out");
    const auto logged = linesSince (start);
    EXPECT_EQ (logged[1], "MCU input opened: DAW out");
    EXPECT_EQ (logged.size(), 3);
    EXPECT_TRUE (logged[2].startsWith ("NOTE: "));
    EXPECT_EQ (window->mcuPort.openName, "DAW out");
}

TEST_F (McuReceiver, OutputWithoutInputLeavesThePortClosed)
{
    world.addOutput ("Half port", "half-out", std::make_shared<sim::RecordingOutput>());
    startWindow();
    const int start = lines().size();
    window->openMcuPort ("Half port");
    EXPECT_EQ (linesSince (start), juce::StringArray ("MCU port closed: (none)", "MCU output opened: Half port"));
    EXPECT_EQ (window->mcuPort.input, nullptr);
    EXPECT_TRUE (window->mcuPort.openName.isEmpty());
    EXPECT_FALSE (processor().mcuActive.load());
}

TEST_F (McuReceiver, NamesAreComparedExactly)
{
    world.addVirtualPort (portName);
    startWindow();
    window->openMcuPort (portName.toLowerCase());
    EXPECT_EQ (window->mcuPort.input, nullptr);
    EXPECT_EQ (window->mcuPort.output, nullptr);
}

TEST_F (McuReceiver, ThreadedDecodesFromTheMidiThread)
{
    openPort();
    nowMs = 4242.0;
    sendFromAnotherThread (*port.input, {{0xD0, 0x35}});
    EXPECT_EQ (window->mcuState.level[3].load(), 5);
    EXPECT_EQ (window->mcuState.lastMessageMs.load(), 4242.0);

    sendFromAnotherThread (*port.input, {{0xD0, 0x3E}});
    EXPECT_TRUE (window->mcuState.overload[3].load());
    EXPECT_EQ (window->mcuState.level[3].load(), 5);
    sendFromAnotherThread (*port.input, {{0xD0, 0x3F}});
    EXPECT_FALSE (window->mcuState.overload[3].load());

    sendFromAnotherThread (*port.input, {{0xDF, 0x47}});
    EXPECT_EQ (window->mcuState.level[4].load(), 7);

    nowMs = 9999.0;
    sendFromAnotherThread (*port.input, {{0x90, 0x02, 0x7F}});
    EXPECT_TRUE (window->mcuState.armed[2].load());
    sendFromAnotherThread (*port.input, {{0x80, 0x02, 0x40}});
    EXPECT_FALSE (window->mcuState.armed[2].load());
    EXPECT_EQ (window->mcuState.lastMessageMs.load(), 4242.0);

    EXPECT_EQ (window->mcuPort.inboundCount.load(), 6);
    EXPECT_TRUE (describeMidiRing().endsWith ("  80 02 40\n"));
}

TEST_F (McuReceiver, OtherMessagesOnlyCount)
{
    openPort();
    sendFromAnotherThread (*port.input, {{0x90, 0x08, 0x7F}, {0xB0, 0x10, 0x41}});
    EXPECT_EQ (window->mcuPort.inboundCount.load(), 2);

    for (int s = 0; s < 8; ++s)
    {
        EXPECT_EQ (window->mcuState.level[(size_t) s].load(), 0);
        EXPECT_FALSE (window->mcuState.armed[(size_t) s].load());
    }

    EXPECT_EQ (window->mcuState.lastMessageMs.load(), 0.0);
}

TEST_F (McuReceiver, ProbeLogsTheFirstTwentyAfterEveryOpen)
{
    openPort();
    const int start = lines().size();
    std::vector<std::vector<int>> messages;

    for (int i = 0; i < 21; ++i)
        messages.push_back ({0xD0, 0x30 + (i % 14)});

    sendFromAnotherThread (*port.input, messages);
    const auto logged = linesSince (start);
    ASSERT_EQ (logged.size(), 20);
    EXPECT_EQ (logged[0], "PROBE[1/20] d0 30");
    EXPECT_EQ (logged[19], "PROBE[20/20] d0 35");

    window->openMcuPort (portName);
    const int afterReopen = lines().size();
    sendFromAnotherThread (*port.input, {{0x90, 0x02, 0x7F}});
    EXPECT_EQ (linesSince (afterReopen), juce::StringArray ("PROBE[1/20] 90 02 7f"));
}

TEST_F (McuReceiver, LongSysExProbeLineIsCut)
{
    openPort();
    const int start = lines().size();
    std::vector<int> sysex {0xF0};

    for (int i = 0; i < 998; ++i)
        sysex.push_back (i & 0x7F);

    sysex.push_back (0xF7);
    sendFromAnotherThread (*port.input, {sysex});

    const auto logged = linesSince (start);
    ASSERT_EQ (logged.size(), 1);
    EXPECT_TRUE (logged[0].startsWith ("PROBE[1/20] f0 00 01 02 "));
    EXPECT_TRUE (logged[0].endsWith (" ... (1000 bytes)")) << logged[0];
    EXPECT_LT (logged[0].length(), 200);
    EXPECT_EQ (window->mcuPort.inboundCount.load(), 1);
}

TEST_F (McuReceiver, ReopenCallbackOpensTheStoredPort)
{
    port = world.addVirtualPort (portName);
    startWindow();
    storePortName (portName);
    processor().reopenMcuPort();
    EXPECT_TRUE (port.input->isListening());

    storePortName ({});
    processor().reopenMcuPort();
    EXPECT_FALSE (windowHears (*port.input));
}

TEST_F (McuReceiver, ThreadedFloodWhileTheMessageThreadRenders)
{
    addLaunchpad ("lp-1");
    rememberDefaultOutput ("lp-1");
    openPort();
    setMode (ledra::dawMode);
    storePortName (portName);
    tick (3);

    std::atomic<bool> done {false};
    std::thread daw ([&]
                     {
        for (int i = 0; i < 20000; ++i)
        {
            port.input->send ({ 0xD0, ((i % 8) << 4) | (i % 16) });

            if (i % 97 == 0)
                port.input->send ({ 0x90, i % 8, (i / 97) % 2 == 0 ? 0x7F : 0x00 });
        }

        done = true; });

    while (! done)
    {
        nowMs = nowMs + 8.0;
        tick();
    }

    daw.join();

    for (int s = 0; s < 8; ++s)
        EXPECT_LE (window->mcuState.level[(size_t) s].load(), 13);

    EXPECT_GT (launchpads[0]->lightingMessageCount(), 0);
}

TEST_F (McuReceiver, TheHostsDeviceQueryIsAnsweredOnceOnThePortsOutput)
{
    openPort();
    const std::vector<int> query {0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7};

    // Queries for an extender (15) or a Logic Control (10, 11) are not ours.
    for (int device : {0x15, 0x10, 0x11})
        port.input->send ({0xF0, 0x00, 0x00, 0x66, device, 0x00, 0xF7});

    port.input->send (juce::MidiMessage (std::vector<juce::uint8> (query.begin(), query.end()).data(), (int) query.size()));
    port.input->send ({0xD0, 0x35});
    tick (3);

    // F0, the header 00 00 66 14, 01 "host connection query", a 7-byte serial, a 4-byte challenge, F7.
    const auto sent = port.output->messages();
    ASSERT_EQ (sent.size(), 1u) << "only the answer is ever sent on the port";
    const auto* bytes = sent[0].getRawData();
    ASSERT_EQ (sent[0].getRawDataSize(), 18);
    EXPECT_EQ (std::vector<juce::uint8> (bytes, bytes + 6), (std::vector<juce::uint8> {0xF0, 0x00, 0x00, 0x66, 0x14, 0x01}));
    EXPECT_EQ (bytes[17], 0xF7);

    for (int i = 1; i < 17; ++i)
        EXPECT_LT (bytes[i], 0x80) << "data bytes are 7-bit";

    EXPECT_EQ (countLines ("MCU handshake answered"), 1);
    EXPECT_EQ (window->mcuState.level[3].load(), 5) << "the meters still decode";

    // A host that reconnects asks again, and is answered again.
    port.input->send (juce::MidiMessage (std::vector<juce::uint8> (query.begin(), query.end()).data(), (int) query.size()));
    tick();
    EXPECT_EQ (port.output->messages().size(), 2u);
    EXPECT_EQ (countLines ("MCU handshake answered"), 2);
}

TEST_F (McuReceiver, AQueryOnAPortWithoutAnOutputIsReportedOnce)
{
    auto input = world.addInput ("DAW out", "daw-in");
    startWindow();
    window->openMcuPort ("DAW out");

    for (int i = 0; i < 3; ++i)
    {
        input->send ({0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7});
        tick();
    }

    EXPECT_EQ (countLines ("WARNING: MCU handshake not answered"), 1);
    EXPECT_EQ (countLines ("MCU handshake answered"), 0);
}
