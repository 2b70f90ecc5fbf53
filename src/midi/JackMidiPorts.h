#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackLibrary.h"
#include "midi/JackMidiDevices.h"
#include "midi/JackPortRegistry.h"
#include "midi/MessageRing.h"

#include <semaphore.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

namespace ledra
{

/** This client's own MIDI ports and what crosses them. Each output slot has a
    lock-free ring that JACK's process thread empties into its port; what
    arrives on the input slots goes through one ring to a thread of this
    layer's own, which puts split SysEx together again and hands whole
    messages to the slot's receiver, so no code of the program ever runs on
    JACK's process thread. Messages that cannot cross (too long, a full
    ring, a message the port's buffer could never hold, a SysEx cut short)
    are dropped and counted.

    Each slot also follows its connection. One this client made counts as
    made once JACK shows it (PipeWire makes links a few milliseconds after
    jack_connect returns); one that then goes while its peer stays
    registered was removed by another program (a patchbay, a session
    manager), which is the musician's decision: it is not made again. */
class JackMidiPorts
{
public:
    static constexpr int inputSlots = JackMidiDevices::inputSlots;
    static constexpr int outputSlots = JackMidiDevices::outputSlots;
    static constexpr int maxMessageBytes = JackMidiDevices::maxMessageBytes;

    /** The output slot kept for the Launchpad; the others follow it. */
    static constexpr int launchpadSlot = 0;

    /** A connection this client made, as the message thread follows it. */
    struct Connection
    {
        juce::String peer;      // the other client's port; empty when none
        int peerGeneration = 0; // the peer's registrations when it was made
        bool seen = false;      // JACK has shown it
        bool removedElsewhere = false;

        void makeTo (const juce::String& port, int generation) { *this = {port, generation, false, false}; }
        void clear() { *this = {}; }
    };

    struct InputSlot
    {
        std::atomic<jack_port_t*> port {nullptr};
        std::atomic<std::uint32_t> generation {0};
        std::mutex lock; // held while delivering, and to change the receiver
        juce::MidiInputCallback* receiver = nullptr;
        bool inUse = false;
        Connection connection;
    };

    struct OutputSlot
    {
        std::atomic<jack_port_t*> port {nullptr};
        std::atomic<std::uint32_t> generation {0};
        MessageRing ring {32768};
        bool inUse = false;
        Connection connection;
        int connectedCycles = 0; // the process thread's: cycles its connection has shown
    };

    /** Cycles a new connection shows before anything is written to it. */
    static constexpr int settleCycles = 2;

    explicit JackMidiPorts (const JackLibrary& library);

    /** Stops the delivery thread; the client must be closed by then. */
    ~JackMidiPorts();

    /** Registers the ports on a newly opened client; every handle from a
        previous server is dead from then on. */
    void registerPorts (jack_client_t* client);

    /** The client closed: no port is left, and every connection went with
        it; the peers count as gone, so they are new devices when the server
        returns. */
    void forgetPorts (JackPortRegistry& registry);

    /** Message thread: notes the connections JACK shows, and those another
        program removed since. */
    void checkConnections (jack_client_t* client, const JackPortRegistry& registry);

    /** The full name of one of this client's ports, e.g. "Ledra MIDI:launchpad". */
    static juce::String portName (const juce::String& clientName, bool output, int slot);

    /** JACK's process thread, once a cycle: what arrived into the inbound
        ring, what waits into the output ports. Never waits, never allocates. */
    void process (jack_nframes_t frames) noexcept;

    /** Queues a message for an output slot as it was at that generation;
        nothing if the slot has moved on since. */
    void send (int slot, std::uint32_t generation, const juce::MidiMessage& message);

    /** True when nothing waits to go out. */
    bool outputsEmpty() const noexcept;

    /** Starts the delivery thread, once. */
    void startDelivery();

    int droppedInbound() const noexcept { return droppedIn.load(); }
    int droppedOutbound() const noexcept { return droppedOut.load(); }

    std::array<InputSlot, inputSlots> inputs;
    std::array<OutputSlot, outputSlots + 1> outputs; // the Launchpad's first

private:
    static juce::String shortName (bool output, int slot);
    void deliver();

    /** A SysEx that JACK hands over in pieces, put together per input slot
        (delivery thread only). */
    struct PartialSysEx
    {
        std::array<std::uint8_t, maxMessageBytes> bytes {};
        std::uint32_t size = 0;
        std::uint32_t generation = 0;
        bool discarding = false; // the rest of one too long to keep
    };

    /** Delivery thread: a whole message to deliver, or a piece of one, or
        what cannot be taken (counted); true with the message in out. */
    bool assemble (std::uint32_t slot, std::uint32_t generation, const std::uint8_t* data, std::uint32_t size, const std::uint8_t*& out, std::uint32_t& outSize);

    const JackLibrary& jack;
    std::array<PartialSysEx, inputSlots> partial;
    MessageRing inbound {65536};
    std::atomic<int> droppedIn {0}, droppedOut {0};
    sem_t inboundReady;
    std::thread delivery;
    std::atomic<bool> stopping {false};

    JUCE_DECLARE_NON_COPYABLE (JackMidiPorts)
};

} // namespace ledra

#endif
