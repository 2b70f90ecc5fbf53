// This client's JACK ports driven cycle by cycle through a stand-in for
// libjack that keeps to its documented contract: jack_midi_event_write fails
// (ENOBUFS) when the port's buffer has no room for the event, an output
// reaches nobody until jack_port_connected says the connection is in the
// graph, and a long SysEx may come in several events.
#include "midi/JackMidiPorts.h"

#if JUCE_LINUX || JUCE_BSD

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

using namespace ledra;

namespace
{
using Bytes = std::vector<std::uint8_t>;

/** One port of the stand-in: its buffer for the current cycle. */
struct FakePort
{
    bool connected = false;
    size_t capacity = 32768; // bytes of MIDI the buffer holds in a cycle
    size_t used = 0;
    std::vector<Bytes> events; // an input's events of the cycle, an output's written ones
};

struct FakeJack
{
    std::array<FakePort, 8> ports;
    int registered = 0;
    JackLibrary library {};

    FakeJack();
};

FakeJack* fake = nullptr;

FakePort& portOf (const void* handle)
{
    return *static_cast<FakePort*> (const_cast<void*> (handle));
}

FakeJack::FakeJack()
{
    fake = this;
    library.port_register = [] (jack_client_t*, const char*, const char*, unsigned long, unsigned long) {
        return reinterpret_cast<jack_port_t*> (&fake->ports[(size_t) fake->registered++]);
    };
    library.port_get_buffer = [] (jack_port_t* port, jack_nframes_t) -> void* { return port; };
    library.port_connected = [] (const jack_port_t* port) { return portOf (port).connected ? 1 : 0; };
    library.midi_get_event_count = [] (void* buffer) { return (std::uint32_t) portOf (buffer).events.size(); };
    library.midi_event_get = [] (jack_midi_event_t* event, void* buffer, std::uint32_t index) {
        auto& bytes = portOf (buffer).events[index];
        *event = {0, bytes.size(), bytes.data()};
        return 0;
    };
    library.midi_clear_buffer = [] (void* buffer) {
        portOf (buffer).events.clear();
        portOf (buffer).used = 0;
    };
    library.midi_event_write = [] (void* buffer, jack_nframes_t, const jack_midi_data_t* data, size_t size) {
        auto& port = portOf (buffer);

        if (port.used + size > port.capacity)
            return ENOBUFS;

        port.used += size;
        port.events.emplace_back (data, data + size);
        return 0;
    };
}

/** Keeps what the delivery thread hands over. */
struct Receiver : juce::MidiInputCallback
{
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        got.emplace_back (message.getRawData(), message.getRawData() + message.getRawDataSize());
        arrived.notify_all();
    }

    /** Waits (a failure detector, not a pace) until this many messages came. */
    bool waitFor (size_t count)
    {
        std::unique_lock<std::mutex> guard (lock);
        return arrived.wait_for (guard, std::chrono::seconds (10), [&] { return got.size() >= count; });
    }

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Bytes> got;
};

juce::MidiMessage message (const Bytes& bytes)
{
    return juce::MidiMessage (bytes.data(), (int) bytes.size());
}

Bytes sysEx (size_t dataBytes)
{
    Bytes bytes (dataBytes + 2, 0x11);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}
} // namespace

class JackMidiPortsTest : public ::testing::Test
{
protected:
    JackMidiPortsTest()
    {
        ports.registerPorts (nullptr);
    }

    /** The Launchpad's output slot's port, the first output registered. */
    FakePort& launchpadPort() { return jack.ports[(size_t) JackMidiPorts::inputSlots + JackMidiPorts::launchpadSlot]; }

    void send (const Bytes& bytes)
    {
        const auto generation = ports.outputs[JackMidiPorts::launchpadSlot].generation.load();
        ports.send (JackMidiPorts::launchpadSlot, generation, message (bytes));
    }

    /** The Launchpad's port connected, and cycles run until the link carries. */
    void connectAndSettle()
    {
        launchpadPort().connected = true;

        for (int i = 0; i < 10; ++i)
            cycle();
    }

    /** One process cycle; what the Launchpad's port got in it. */
    std::vector<Bytes> cycle()
    {
        ports.process (256);
        return launchpadPort().events;
    }

    FakeJack jack;
    JackMidiPorts ports {jack.library};
};

TEST_F (JackMidiPortsTest, NothingGoesOutBeforeTheConnectionIsInTheGraphAndSettled)
{
    // Written before JACK has the connection in a cycle's graph, or in the
    // cycle or so PipeWire's peer takes to take data over a new link, the
    // switch to programmer mode would reach nobody.
    const Bytes programmerMode {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x01, 0xF7};
    send (programmerMode);
    EXPECT_TRUE (cycle().empty());
    EXPECT_TRUE (cycle().empty());

    launchpadPort().connected = true;
    int waited = 0;

    for (; waited < 10 && cycle().empty(); ++waited)
    {
    }

    EXPECT_GE (waited, 1) << "not in the first cycle the link shows";
    EXPECT_LE (waited, 3) << "nor held long after";
    EXPECT_EQ (launchpadPort().events, (std::vector<Bytes> {programmerMode}));
    EXPECT_TRUE (cycle().empty()) << "sent once";
    EXPECT_EQ (ports.droppedOutbound(), 0);

    // A link that goes and comes back (a replug) settles again; one that
    // stays carries every cycle.
    launchpadPort().connected = false;
    EXPECT_TRUE (cycle().empty());
    launchpadPort().connected = true;
    send (programmerMode);
    EXPECT_TRUE (cycle().empty());

    for (int i = 0; i < waited - 1; ++i)
        EXPECT_TRUE (cycle().empty());

    EXPECT_EQ (cycle(), (std::vector<Bytes> {programmerMode}));
    send (programmerMode);
    EXPECT_EQ (cycle(), (std::vector<Bytes> {programmerMode}));
}

TEST_F (JackMidiPortsTest, AMessageNoBufferCanHoldIsDroppedAndDoesNotHoldUpTheRest)
{
    // JACK1's MIDI buffer is four bytes a frame: 256 bytes at 64 frames,
    // where the all-pads message is 408.
    connectAndSettle();
    launchpadPort().capacity = 256;
    const Bytes small {0x90, 0x01, 0x7F}, lighting = sysEx (11);
    send (sysEx (406));
    send (small);
    send (lighting);

    EXPECT_EQ (cycle(), (std::vector<Bytes> {small, lighting}));
    EXPECT_EQ (ports.droppedOutbound(), 1);

    // A full buffer only delays: what does not fit now goes next cycle.
    send (sysEx (198));
    send (sysEx (98));
    EXPECT_EQ (cycle(), (std::vector<Bytes> {sysEx (198)}));
    EXPECT_EQ (cycle(), (std::vector<Bytes> {sysEx (98)}));
    EXPECT_EQ (ports.droppedOutbound(), 1);
}

TEST_F (JackMidiPortsTest, AMessageTooLongToCrossIsCountedNotSent)
{
    connectAndSettle();
    send (sysEx ((size_t) JackMidiPorts::maxMessageBytes)); // two bytes over
    send ({0xB0, 0x01, 0x02});
    EXPECT_EQ (cycle(), (std::vector<Bytes> {{0xB0, 0x01, 0x02}}));
    EXPECT_EQ (ports.droppedOutbound(), 1);
}

TEST_F (JackMidiPortsTest, ThreadedASysExInPiecesIsPutTogetherAndWhatCannotBeIsCounted)
{
    Receiver receiver;
    ports.inputs[0].receiver = &receiver;
    ports.startDelivery();
    auto& input = jack.ports[0];

    struct Step
    {
        const char* what;
        std::vector<Bytes> events; // one cycle's events
        std::vector<Bytes> delivered;
        int dropped;
    };

    const Bytes query {0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7};
    const Bytes meter {0xD0, 0x35};
    Bytes longStart (700, 0x22), longEnd (700, 0x22);
    longStart.front() = 0xF0;
    longEnd.back() = 0xF7;

    const Step steps[] = {
        {"whole messages", {query, meter}, {query, meter}, 0},
        {"a SysEx in three pieces, a clock tick between them", {{0xF0, 0x00, 0x00}, {0x66, 0x14}, {0xF8}, {0x00, 0xF7}}, {{0xF8}, query}, 0},
        {"the rest of a SysEx whose start never came", {{0x14, 0x00, 0xF7}, meter}, {meter}, 1},
        {"a SysEx cut short by another message", {{0xF0, 0x00, 0x00}, meter, {0x66, 0xF7}, {0xD0, 0x36}}, {meter, {0xD0, 0x36}}, 2},
        {"pieces longer together than a message may be", {longStart, {0x22, 0x22}, longEnd, meter}, {meter}, 1},
        {"a status byte inside a SysEx", {{0xF0, 0x00, 0x90, 0xF7}, meter}, {meter}, 1},
    };

    size_t expected = 0;
    int dropped = 0;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        input.events = step.events;
        ports.process (256);
        expected += step.delivered.size();
        dropped += step.dropped;
        ASSERT_TRUE (receiver.waitFor (expected));

        const std::lock_guard<std::mutex> guard (receiver.lock);
        EXPECT_EQ (std::vector<Bytes> (receiver.got.end() - (std::ptrdiff_t) step.delivered.size(), receiver.got.end()), step.delivered);
        EXPECT_EQ (ports.droppedInbound(), dropped);
    }

    const std::lock_guard<std::mutex> guard (ports.inputs[0].lock);
    ports.inputs[0].receiver = nullptr;
}

#endif
