#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackLibrary.h"
#include "midi/JackMidiDevices.h"
#include "midi/MessageRing.h"

#include <semaphore.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

/** This client's own MIDI ports and what crosses them. Each output slot has a
    lock-free ring that JACK's process thread empties into its port; what
    arrives on the input slots goes through one ring to a thread of this
    layer's own, which hands it to the slot's receiver, so no code of the
    program ever runs on JACK's process thread. Messages that cannot cross
    (too long, a full ring) are dropped and counted. */
class JackMidiPorts
{
public:
    static constexpr int inputSlots = JackMidiDevices::inputSlots;
    static constexpr int outputSlots = JackMidiDevices::outputSlots;
    static constexpr int maxMessageBytes = JackMidiDevices::maxMessageBytes;

    /** The output slot kept for the Launchpad; the others follow it. */
    static constexpr int launchpadSlot = 0;

    struct InputSlot
    {
        std::atomic<jack_port_t*> port {nullptr};
        std::atomic<std::uint32_t> generation {0};
        std::mutex lock; // held while delivering, and to change the receiver
        juce::MidiInputCallback* receiver = nullptr;
        bool inUse = false;
        juce::String peer; // the port connected to it, while it should be
    };

    struct OutputSlot
    {
        std::atomic<jack_port_t*> port {nullptr};
        std::atomic<std::uint32_t> generation {0};
        MessageRing ring {32768};
        bool inUse = false;
        juce::String peer;
    };

    explicit JackMidiPorts (const JackLibrary& library);

    /** Stops the delivery thread; the client must be closed by then. */
    ~JackMidiPorts();

    /** Registers the ports on a newly opened client; every handle from a
        previous server is dead from then on. */
    void registerPorts (jack_client_t* client);

    /** The client closed: no port is left, and every connection went with it.
        Calls forgetPeer for each port that was connected. */
    template <typename ForgetPeer>
    void forgetPorts (ForgetPeer&& forgetPeer)
    {
        const auto forget = [&] (auto& slot) {
            slot.port = nullptr;

            if (slot.peer.isNotEmpty())
                forgetPeer (slot.peer);

            slot.peer.clear();
        };

        for (auto& slot : inputs)
            forget (slot);

        for (auto& slot : outputs)
            forget (slot);
    }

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

    const JackLibrary& jack;
    MessageRing inbound {65536};
    std::atomic<int> droppedIn {0}, droppedOut {0};
    sem_t inboundReady;
    std::thread delivery;
    std::atomic<bool> stopping {false};

    JUCE_DECLARE_NON_COPYABLE (JackMidiPorts)
};

#endif
