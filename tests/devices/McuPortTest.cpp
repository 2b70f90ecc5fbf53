// The DAW's Mackie Control port on the simulated platform: opened by name,
// what arrives decoded on the MIDI thread, the hosts' questions answered.
#include "devices/McuPort.h"
#include "TestEnvironment.h"
#include "WindowFixture.h"
#include "platform/MidiRing.h"

#include <thread>

using namespace ledra;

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

std::vector<int> bytesIn (const juce::MidiMessage& message)
{
    return std::vector<int> (message.getRawData(), message.getRawData() + message.getRawDataSize());
}

// The questions as the hosts' own surface code sends them: Ardour's device
// query, Live's firmware version request, Cakewalk's serial number request.
const std::vector<int> deviceQuery {0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7};
const std::vector<int> versionRequest {0xF0, 0x00, 0x00, 0x66, 0x14, 0x13, 0x00, 0xF7};
const std::vector<int> serialRequest {0xF0, 0x00, 0x00, 0x66, 0x14, 0x1A, 0x00, 0xF7};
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

    /** Lines logged since a point, without the probe's. */
    juce::StringArray portLinesSince (int start) const
    {
        juce::StringArray logged;

        for (const auto& line : linesSince (start))
            if (! line.startsWith ("PROBE["))
                logged.add (line);

        return logged;
    }

    ledra::McuMeterState state;
    std::atomic<double> nowMs {5000.0};
    std::unique_ptr<McuPort> port;
};

TEST_F (McuPortTest, OpensInputAndOutputOfTheNameAndClosesThemBeforeAReopen)
{
    auto daw = world.addVirtualPort (portName);
    EXPECT_TRUE (port->open (portName));
    EXPECT_EQ (lines(), juce::StringArray ("MCU port closed: (none)", "MCU input opened: " + portName, "MCU output opened: " + portName, "DAW protocol: Mackie Control"));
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

    for (const auto& c : {Case {"Input only", true, false, {"MCU port closed: (none)", "MCU input opened: Input only", "DAW protocol: Mackie Control"}},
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

// The MIDI thread must not wait on the heap: once the probe lines are
// written, no kind of traffic allocates.
TEST_F (McuPortTest, DecodingAllocatesNothing)
{
    if (! testenv::AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    auto daw = openDawPort();

    for (int i = 0; i < McuPort::probeMessages; ++i)
        daw.input->send ({0xB0, 0x40, 0x30});

    std::vector<juce::MidiMessage> traffic {bytesOf ({0xD0, 0x35}), bytesOf ({0xD5, 0x35}), bytesOf ({0x90, 0x02, 0x7F}),
                                            bytesOf ({0x90, 0x5E, 0x7F}), bytesOf ({0xE0, 0x00, 0x60}), bytesOf (deviceQuery),
                                            bytesOf (versionRequest), bytesOf (serialRequest),
                                            bytesOf ({0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x41, 0x42, 0x43, 0xF7})};
    testenv::AllocationCounter counter;

    for (int i = 0; i < 100; ++i)
        for (const auto& message : traffic)
            port->handleIncomingMidiMessage (nullptr, message);

    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (state.receivedLevel (3), 5);
}

TEST_F (McuPortTest, AClosedPortForgetsWhatTheHostShowed)
{
    auto daw = openDawPort();
    daw.input->send ({0x90, 0x04, 0x7F});
    daw.input->send ({0xD0, 0x6C});
    daw.input->send ({0xD0, 0x6E});
    ASSERT_TRUE (state.armed[4].load());

    // The DAW quits with a track armed: its port goes and is closed.
    port->close();
    EXPECT_FALSE (state.armed[4].load());
    EXPECT_EQ (state.receivedLevel (6), 0);
    EXPECT_FALSE (state.overload[6].load());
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

// Each host's question gets the answer that host's surface code reads.
TEST_F (McuPortTest, EachQuestionGetsTheAnswerItsHostReads)
{
    auto daw = openDawPort();

    // Ardour (surface.cc): 01 "host connection query", a 7-byte serial, a
    // 4-byte challenge; it takes 18 bytes and no other size.
    daw.input->send (bytesOf (deviceQuery));
    port->answerQuestions();
    ASSERT_EQ (daw.output->messages().size(), 1u);
    const auto query = bytesIn (daw.output->messages()[0]);
    ASSERT_EQ (query.size(), 18u);
    EXPECT_EQ (std::vector<int> (query.begin(), query.begin() + 6), (std::vector<int> {0xF0, 0x00, 0x00, 0x66, 0x14, 0x01}));
    EXPECT_EQ (query[17], 0xF7);

    for (size_t i = 1; i < 17; ++i)
        EXPECT_LT (query[i], 0x80) << "data bytes are 7-bit";

    // Live (MackieControl.py): 12 bytes with 14 at [5]; a second version
    // character above '2' would switch its meters off until the user asks.
    daw.input->send (bytesOf (versionRequest));
    port->answerQuestions();
    ASSERT_EQ (daw.output->messages().size(), 2u);
    const auto version = bytesIn (daw.output->messages()[1]);
    EXPECT_EQ (version, (std::vector<int> {0xF0, 0x00, 0x00, 0x66, 0x14, 0x14, 'V', '1', '.', '0', '2', 0xF7}));
    EXPECT_LE (version[7], '2');

    // Cakewalk (MackieControlBase.cpp): 1B at [5], the device type at [4]
    // (14, kept for everything it sends afterwards), seven serial bytes from
    // [6]: the serial the device query's answer gives.
    daw.input->send (bytesOf (serialRequest));
    port->answerQuestions();
    ASSERT_EQ (daw.output->messages().size(), 3u);
    auto serial = std::vector<int> {0xF0, 0x00, 0x00, 0x66, 0x14, 0x1B};
    serial.insert (serial.end(), query.begin() + 6, query.begin() + 13);
    serial.push_back (0xF7);
    EXPECT_EQ (bytesIn (daw.output->messages()[2]), serial);

    EXPECT_EQ (countLines ("MCU handshake answered"), 1);
    EXPECT_EQ (countLines ("MCU version request answered"), 1);
    EXPECT_EQ (countLines ("MCU serial number request answered"), 1);
}

// A host asking many times a second (Cakewalk asks on every refresh until
// answered) gets one answer per request and one log line per kind and open;
// the counts are written when the port closes.
TEST_F (McuPortTest, EachRequestIsAnsweredOnceAndLoggedOncePerOpen)
{
    auto daw = openDawPort();
    const int start = lines().size();

    for (int i = 0; i < 3; ++i)
        daw.input->send (bytesOf (serialRequest));

    daw.input->send (bytesOf (versionRequest));
    daw.input->send ({0xD0, 0x35});
    port->answerQuestions();
    port->answerQuestions();
    EXPECT_EQ (daw.output->messages().size(), 4u);
    EXPECT_EQ (state.receivedLevel (3), 5) << "the meters still decode";

    for (int i = 0; i < 94; ++i)
    {
        daw.input->send (bytesOf (deviceQuery));
        port->answerQuestions();
    }

    EXPECT_EQ (daw.output->messages().size(), 98u);
    EXPECT_EQ (bytesIn (daw.output->messages()[97]), bytesIn (daw.output->messages()[4]));
    EXPECT_EQ (portLinesSince (start), juce::StringArray ("MCU version request answered", "MCU serial number request answered", "MCU handshake answered"));

    port->close();
    EXPECT_EQ (portLinesSince (start).size(), 5);
    EXPECT_EQ (portLinesSince (start)[3], "MCU questions answered since the port opened: 94 device queries, 1 version request, 3 serial number requests");
    EXPECT_EQ (portLinesSince (start)[4], "MCU port closed: " + portName);

    // A new open logs its first answers again; a request from before it is
    // not answered on the new connection.
    port->open (portName);
    daw.input->send (bytesOf (deviceQuery));
    port->close();
    port->open (portName);
    const int reopened = lines().size();
    port->answerQuestions();
    EXPECT_EQ (daw.output->messages().size(), 98u);
    daw.input->send (bytesOf (deviceQuery));
    port->answerQuestions();
    EXPECT_EQ (daw.output->messages().size(), 99u);
    EXPECT_EQ (portLinesSince (reopened), juce::StringArray ("MCU handshake answered"));
}

// Only the exact requests are questions: nothing else is ever answered, and
// a flood between two ticks gets no flood back.
TEST_F (McuPortTest, NothingButTheExactRequestsIsAnswered)
{
    auto daw = openDawPort();
    const int start = lines().size();

    const std::vector<std::vector<int>> notQuestions = {
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x13, 0x00, 0x00, 0xF7}, // a version request with a byte more
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x13, 0xF7},             // and with a byte less
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x1A, 0x00, 0x00, 0xF7}, // a serial request with a byte more
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x1A, 0xF7},             // and with a byte less
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0x00, 0xF7},       // a device query with a byte more
        {0xF0, 0x00, 0x00, 0x66, 0x15, 0x00, 0xF7},             // queries for an extender
        {0xF0, 0x00, 0x00, 0x66, 0x10, 0x00, 0xF7},             // and the Logic Control units
        {0xF0, 0x00, 0x00, 0x66, 0x11, 0x00, 0xF7},
        {0xF0, 0x00, 0x00, 0x66, 0x15, 0x13, 0x00, 0xF7}, // an extender's version
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x01, 0x58, 0x59, 0x5A, 0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0xF7},
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x20, 0x00, 0x07, 0xF7}, // meter mode
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x21, 0x01, 0xF7},
        {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x41, 0xF7}, // LCD
        {0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7},                   // MMC
        {0xD0, 0x35},
        {0xD0, 0x3E},
        {0x90, 0x00, 0x7F},
        {0x90, 0x5E, 0x7F},
        {0xB0, 0x40, 0x30},
        {0xE0, 0x00, 0x60},
    };

    for (const auto& bytes : notQuestions)
    {
        daw.input->send (bytesOf (bytes));
        port->answerQuestions();
    }

    EXPECT_TRUE (daw.output->messages().empty());

    for (int i = 0; i < 1000; ++i)
        daw.input->send (bytesOf (versionRequest));

    port->answerQuestions();
    const auto answered = daw.output->messages().size();
    EXPECT_GE (answered, 1u);
    EXPECT_LE (answered, (size_t) McuPort::maxWaitingRequests);
    port->answerQuestions();
    EXPECT_EQ (daw.output->messages().size(), answered);

    EXPECT_EQ (portLinesSince (start), juce::StringArray ("MCU version request answered"));
}

TEST_F (McuPortTest, AQueryOnAPortWithoutAnOutputIsReportedOncePerOpen)
{
    auto input = world.addInput ("DAW out", "daw-in");
    ASSERT_TRUE (port->open ("DAW out"));

    for (int i = 0; i < 3; ++i)
    {
        input->send (bytesOf (deviceQuery));
        input->send (bytesOf (versionRequest));
        port->answerQuestions();
    }

    EXPECT_EQ (countLines ("WARNING: MCU handshake not answered"), 1);
    EXPECT_EQ (countLines ("MCU handshake answered"), 0);
    EXPECT_EQ (countLines ("MCU version request answered"), 0);
    EXPECT_EQ (countLines ("MCU questions answered"), 0);

    port->open ("DAW out");
    input->send (bytesOf (deviceQuery));
    port->answerQuestions();
    EXPECT_EQ (countLines ("WARNING: MCU handshake not answered"), 2);
}

// A HUI host (Pro Tools) pings `90 00 00` about once a second and shows the
// surface offline without the answer `90 00 7F`. The answer is all a HUI
// host ever gets from the port: no Mackie Control answer, no echo.
TEST_F (McuPortTest, AHuiPortAnswersEveryKeepAliveWithinATickAndNothingElse)
{
    auto daw = world.addVirtualPort (portName);
    const int start = lines().size();
    ASSERT_TRUE (port->open (portName, DawProtocol::hui));
    EXPECT_EQ (portLinesSince (start).joinIntoString ("|"),
               "MCU port closed: (none)|MCU input opened: " + portName + "|MCU output opened: " + portName + "|DAW protocol: HUI");

    const std::vector<int> ping {0x90, 0x00, 0x00};
    const std::vector<std::vector<std::vector<int>>> between = {
        {{0xA0, 0x03, 0x15}},                                                 // a meter
        {{0xB0, 0x0C, 0x01}, {0xB0, 0x2C, 0x47}},                             // strip 2's rec/rdy LED on
        {{0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, 0x00, 0x41, 0x42, 0xF7}}, // display text
        {{0x90, 0x00, 0x7F}},                                                 // an echo of the answer
        {{0xB0, 0x0C, 0x02}},                                                 // a zone the ping parts from its port
        {{0xB0, 0x2C, 0x47}},
        {{0xB0, 0x0F, 0x03}, {0xB0, 0x2F, 0x47}}, // a switch: the surface's own message
    };

    int pings = 0;

    for (const auto& messages : between)
    {
        daw.input->send (bytesOf (ping));
        ++pings;

        for (const auto& message : messages)
            daw.input->send (bytesOf (message));

        port->answerQuestions();
        ASSERT_EQ (daw.output->messages().size(), (size_t) pings) << "the answer leaves on the tick after the ping";
    }

    for (const auto& sent : daw.output->messages())
        EXPECT_EQ (bytesIn (sent), (std::vector<int> {0x90, 0x00, 0x7F}));

    EXPECT_EQ (state.receivedLevel (3), 5);
    EXPECT_TRUE (state.armed[1].load());
    EXPECT_FALSE (state.armed[0].load()) << "a ping is no Mackie Control disarm";
    EXPECT_FALSE (state.armed[2].load()) << "a port byte after a ping has no zone";
    EXPECT_EQ (port->ignoredCount(), 5); // the display text, the echo, the parted port, the switch's two
    EXPECT_FALSE (port->hostSpeaksTheOtherProtocol());

    // One line when the pinging starts and one when it stops for more than
    // three seconds, whatever the number of pings.
    EXPECT_EQ (countLines ("HUI host pinging on " + portName + ": answered"), 1);
    nowMs = nowMs + 3000.0;
    port->answerQuestions();
    EXPECT_EQ (countLines ("HUI host stopped pinging"), 0);
    nowMs = nowMs + 1.0;
    port->answerQuestions();
    EXPECT_EQ (countLines ("HUI host stopped pinging on " + portName + " (7 keep-alives answered)"), 1);

    daw.input->send (bytesOf (ping));
    port->answerQuestions();
    EXPECT_EQ (countLines ("HUI host pinging on " + portName + ": answered"), 2);
    EXPECT_EQ (daw.output->messages().size(), 8u);

    const int closing = lines().size();
    port->close();
    EXPECT_EQ (portLinesSince (closing).joinIntoString ("|"), "HUI keep-alives answered since the port opened: 8|Messages of the host no part of the surface reads: 5|MCU port closed: " + portName);
    EXPECT_FALSE (state.armed[1].load());
    EXPECT_EQ (port->ignoredCount(), 0);
}

// The other protocol's traffic is named once an opening: HUI's keep-alive
// three times in a row on a Mackie Control port (its meters and LEDs may come
// between, Mackie Control's own messages may not), Mackie Control's SysEx on
// a HUI port.
TEST_F (McuPortTest, TheHostSpeakingTheOtherProtocolIsSaidOnce)
{
    const std::vector<int> ping {0x90, 0x00, 0x00};
    const juce::String huiHint = "The host on " + portName + " speaks HUI: choose HUI as the DAW protocol";
    const juce::String mackieHint = "The host on " + portName + " speaks Mackie Control: choose Mackie Control as the DAW protocol";

    struct Case
    {
        const char* what;
        DawProtocol chosen;
        std::vector<std::vector<int>> messages;
        bool said;
    };

    const Case cases[] = {
        {"three pings", DawProtocol::mackieControl, {ping, ping, ping}, true},
        {"three pings among HUI meters and LEDs", DawProtocol::mackieControl, {ping, {0xA0, 0x01, 0x15}, ping, {0xB0, 0x0C, 0x01}, {0xB0, 0x2C, 0x47}, ping}, true},
        {"two pings", DawProtocol::mackieControl, {ping, ping}, false},
        {"pings with Mackie Control meters between", DawProtocol::mackieControl, {ping, ping, {0xD0, 0x35}, ping, ping}, false},
        {"pings with a Mackie Control arm between", DawProtocol::mackieControl, {ping, ping, {0x90, 0x03, 0x7F}, ping}, false},
        {"a Mackie Control device query on a HUI port", DawProtocol::hui, {deviceQuery}, true},
        {"Mackie Control display text on a HUI port", DawProtocol::hui, {{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x41, 0xF7}}, true},
        {"HUI's own SysEx on a HUI port", DawProtocol::hui, {{0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, 0x00, 0x41, 0xF7}}, false},
        {"Mackie Control's SysEx on its own port", DawProtocol::mackieControl, {deviceQuery}, false},
    };

    auto daw = world.addVirtualPort (portName);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (port->open (portName, c.chosen));
        const int start = lines().size();
        const auto sentBefore = daw.output->messages().size();

        // Said ones go on for a second round: still said once.
        for (int round = 0; round < (c.said ? 2 : 1); ++round)
        {
            for (const auto& message : c.messages)
                daw.input->send (bytesOf (message));

            port->answerQuestions();
        }

        EXPECT_EQ (port->hostSpeaksTheOtherProtocol(), c.said);
        const auto& hint = c.chosen == DawProtocol::hui ? mackieHint : huiHint;
        int said = 0;

        for (const auto& line : portLinesSince (start))
            said += line == hint ? 1 : 0;

        EXPECT_EQ (said, c.said ? 1 : 0) << "said once, however long the host goes on";

        const auto sent = daw.output->messages();

        for (auto k = sentBefore; k < sent.size() && c.chosen == DawProtocol::mackieControl; ++k)
            EXPECT_NE (bytesIn (sent[k]), (std::vector<int> {0x90, 0x00, 0x7F})) << "a Mackie Control port does not answer pings";

        port->close();
        EXPECT_FALSE (port->hostSpeaksTheOtherProtocol());
    }
}

TEST_F (McuPortTest, HuiDecodingAllocatesNothing)
{
    if (! testenv::AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    auto daw = world.addVirtualPort (portName);
    ASSERT_TRUE (port->open (portName, DawProtocol::hui));

    for (int i = 0; i < McuPort::probeMessages; ++i)
        daw.input->send ({0xB0, 0x40, 0x30});

    std::vector<juce::MidiMessage> traffic {bytesOf ({0x90, 0x00, 0x00}), bytesOf ({0xA0, 0x03, 0x15}), bytesOf ({0xA0, 0x03, 0x0C}),
                                            bytesOf ({0xB0, 0x0C, 0x02}), bytesOf ({0xB0, 0x2C, 0x47}), bytesOf ({0xA0, 0x09, 0x7F}),
                                            bytesOf (deviceQuery), bytesOf ({0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, 0x00, 0x41, 0xF7})};
    testenv::AllocationCounter counter;

    for (int i = 0; i < 100; ++i)
        for (const auto& message : traffic)
            port->handleIncomingMidiMessage (nullptr, message);

    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (state.receivedLevel (3), 12);
    EXPECT_TRUE (state.armed[2].load());
}
