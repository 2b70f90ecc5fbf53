#include "midi/JackMidiPorts.h"

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackMessageTag.h"

#include <algorithm>
#include <ctime>

namespace ledra
{

namespace
{
    bool allData (const std::uint8_t* data, std::uint32_t size)
    {
        for (std::uint32_t i = 0; i < size; ++i)
            if (data[i] >= 0x80)
                return false;

        return true;
    }

    /** A status byte first and the length its status gives, or a SysEx from F0 to F7. */
    bool isWholeMessage (const std::uint8_t* data, std::uint32_t size)
    {
        if (size == 0 || data[0] < 0x80)
            return false;

        if (data[0] == 0xF0)
        {
            if (size < 2 || data[size - 1] != 0xF7)
                return false;

            for (std::uint32_t i = 1; i + 1 < size; ++i)
                if (data[i] >= 0x80)
                    return false;

            return true;
        }

        return (int) size == juce::MidiMessage::getMessageLengthFromFirstByte (data[0]);
    }
} // namespace

JackMidiPorts::JackMidiPorts (const JackLibrary& library)
    : jack (library)
{
    sem_init (&inboundReady, 0, 0);
}

JackMidiPorts::~JackMidiPorts()
{
    stopping = true;
    sem_post (&inboundReady);

    if (delivery.joinable())
        delivery.join();

    sem_destroy (&inboundReady);
}

juce::String JackMidiPorts::shortName (bool output, int slot)
{
    if (output)
        return slot == launchpadSlot ? juce::String ("launchpad") : "midi out " + juce::String (slot);

    return "midi in " + juce::String (slot + 1);
}

juce::String JackMidiPorts::portName (const juce::String& clientName, bool output, int slot)
{
    return clientName + ":" + shortName (output, slot);
}

void JackMidiPorts::forgetPorts (JackPortRegistry& registry)
{
    const auto forget = [&] (auto& slot) {
        slot.port = nullptr;

        if (slot.connection.peer.isNotEmpty())
            registry.forget (slot.connection.peer);

        slot.connection.clear();
    };

    for (auto& slot : inputs)
        forget (slot);

    for (auto& slot : outputs)
        forget (slot);
}

void JackMidiPorts::checkConnections (jack_client_t* client, const JackPortRegistry& registry)
{
    const auto check = [&] (jack_port_t* port, Connection& connection) {
        if (port == nullptr || connection.peer.isEmpty())
            return;

        if (jack.port_connected_to (port, connection.peer.toRawUTF8()))
        {
            // Made (PipeWire shows a link a few milliseconds after it was
            // asked for), or made again by whoever removed it.
            connection.seen = true;
            connection.removedElsewhere = false;
            return;
        }

        // Gone with its peer: a device unplugged or a program closed, which
        // the lists tell. Gone while the peer stays: another program's doing.
        const bool peerStayed = registry.generation (connection.peer) == connection.peerGeneration && jack.port_by_name (client, connection.peer.toRawUTF8()) != nullptr;

        if (connection.seen && peerStayed)
            connection.removedElsewhere = true;
    };

    for (auto& slot : inputs)
        check (slot.port.load(), slot.connection);

    for (auto& slot : outputs)
        check (slot.port.load(), slot.connection);
}

void JackMidiPorts::registerPorts (jack_client_t* client)
{
    for (int i = 0; i < inputSlots; ++i)
    {
        auto& slot = inputs[(size_t) i];
        const std::lock_guard<std::mutex> guard (slot.lock);
        ++slot.generation;
        slot.port = jack.port_register (client, shortName (false, i).toRawUTF8(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    }

    for (int i = 0; i <= outputSlots; ++i)
    {
        auto& slot = outputs[(size_t) i];
        ++slot.generation;
        slot.port = jack.port_register (client, shortName (true, i).toRawUTF8(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    }
}

void JackMidiPorts::startDelivery()
{
    if (! delivery.joinable())
        delivery = std::thread ([this] { deliver(); });
}

bool JackMidiPorts::outputsEmpty() const noexcept
{
    for (const auto& slot : outputs)
        if (! slot.ring.isEmpty())
            return false;

    return true;
}

void JackMidiPorts::send (int slotIndex, std::uint32_t generation, const juce::MidiMessage& message)
{
    auto& slot = outputs[(size_t) slotIndex];

    // A port closed, moved on, or from a server that has gone: like a device that went away.
    if (slot.generation.load() != generation)
        return;

    const auto size = message.getRawDataSize();
    const JackMessageTag tag {(std::uint32_t) slotIndex, generation};

    if (size > maxMessageBytes || ! slot.ring.push (tag.packed(), message.getRawData(), (std::uint32_t) size))
        droppedOut.fetch_add (1);
}

void JackMidiPorts::process (jack_nframes_t frames) noexcept
{
    bool arrived = false;

    for (std::uint32_t i = 0; i < (std::uint32_t) inputSlots; ++i)
    {
        auto* port = inputs[i].port.load (std::memory_order_acquire);

        if (port == nullptr)
            continue;

        void* buffer = jack.port_get_buffer (port, frames);
        const auto count = jack.midi_get_event_count (buffer);
        const JackMessageTag tag {i, inputs[i].generation.load (std::memory_order_relaxed)};

        for (std::uint32_t k = 0; k < count; ++k)
        {
            jack_midi_event_t event;

            if (jack.midi_event_get (&event, buffer, k) != 0)
                continue;

            if (event.size == 0 || event.size > (size_t) maxMessageBytes || ! inbound.push (tag.packed(), event.buffer, (std::uint32_t) event.size))
                droppedIn.fetch_add (1, std::memory_order_relaxed);
            else
                arrived = true;
        }
    }

    if (arrived)
        sem_post (&inboundReady);

    std::uint8_t bytes[maxMessageBytes];

    for (std::uint32_t i = 0; i < (std::uint32_t) outputs.size(); ++i)
    {
        auto& slot = outputs[i];
        auto* port = slot.port.load (std::memory_order_acquire);

        if (port == nullptr)
            continue;

        void* buffer = jack.port_get_buffer (port, frames);
        jack.midi_clear_buffer (buffer);

        // A connection made a moment ago may not be in this cycle's graph
        // yet, and PipeWire's peer takes data only a cycle or so after the
        // link shows here: what is written then reaches nobody (the
        // Launchpad would miss the switch to programmer mode). Keep it for
        // the cycles after that.
        if (jack.port_connected (port) == 0)
        {
            slot.connectedCycles = 0;
            continue;
        }

        if (slot.connectedCycles < settleCycles)
        {
            ++slot.connectedCycles;
            continue;
        }

        const auto generation = slot.generation.load (std::memory_order_relaxed);
        std::uint32_t packed = 0;
        bool wroteAny = false;

        while (const auto size = slot.ring.peek (packed, bytes, sizeof (bytes)))
        {
            // A message for a port since closed, or that never fitted: gone.
            if (! JackMessageTag::unpack (packed).isCurrent (i, generation) || size > sizeof (bytes))
            {
                slot.ring.drop();
                continue;
            }

            if (jack.midi_event_write (buffer, 0, bytes, size) != 0)
            {
                // The port's buffer is full: the rest goes next cycle. One
                // that an empty buffer cannot hold (JACK1's is four bytes a
                // frame) never will, and must not hold up the rest.
                if (wroteAny)
                    break;

                droppedOut.fetch_add (1, std::memory_order_relaxed);
            }

            wroteAny = true;
            slot.ring.drop();
        }
    }
}

void JackMidiPorts::deliver()
{
    std::uint8_t bytes[maxMessageBytes];

    while (! stopping.load())
    {
        timespec deadline {};
        clock_gettime (CLOCK_REALTIME, &deadline);
        deadline.tv_nsec += 200 * 1000 * 1000;
        deadline.tv_sec += deadline.tv_nsec / 1000000000;
        deadline.tv_nsec %= 1000000000;
        sem_timedwait (&inboundReady, &deadline);

        std::uint32_t packed = 0;

        while (const auto size = inbound.peek (packed, bytes, sizeof (bytes)))
        {
            inbound.drop();
            const auto tag = JackMessageTag::unpack (packed);
            const std::uint8_t* message = nullptr;
            std::uint32_t messageSize = 0;

            if (tag.slot >= (std::uint32_t) inputSlots || ! assemble (tag.slot, tag.generation, bytes, size, message, messageSize))
                continue;

            auto& slot = inputs[tag.slot];
            const std::lock_guard<std::mutex> guard (slot.lock);

            if (slot.receiver == nullptr || ! tag.isCurrent (tag.slot, slot.generation.load()))
                continue;

            try
            {
                slot.receiver->handleIncomingMidiMessage (nullptr, juce::MidiMessage (message, (int) messageSize));
            }
            catch (...)
            {
            }
        }
    }
}

bool JackMidiPorts::assemble (std::uint32_t slot, std::uint32_t generation, const std::uint8_t* data, std::uint32_t size, const std::uint8_t*& out, std::uint32_t& outSize)
{
    auto& pending = partial[slot];
    const auto dropPending = [&] {
        if (pending.size > 0)
            droppedIn.fetch_add (1, std::memory_order_relaxed);

        pending.size = 0;
        pending.discarding = false;
    };

    // A piece that belongs to a port since closed ends what was being put together.
    if (pending.size > 0 && pending.generation != generation)
        dropPending();

    // Real-time bytes may come between the pieces of a SysEx.
    if (size == 1 && data[0] >= 0xF8)
    {
        out = data;
        outSize = size;
        return true;
    }

    const bool startsSysEx = size > 0 && data[0] == 0xF0;
    const bool endsSysEx = size > 0 && data[size - 1] == 0xF7;

    if (startsSysEx && ! endsSysEx && size > 1 && allData (data + 1, size - 1))
    {
        dropPending();

        if (size > (std::uint32_t) maxMessageBytes)
        {
            droppedIn.fetch_add (1, std::memory_order_relaxed);
            pending.discarding = true;
            return false;
        }

        std::copy (data, data + size, pending.bytes.begin());
        pending.size = size;
        pending.generation = generation;
        return false;
    }

    const bool continuation = size > 0 && data[0] < 0x80 && allData (data, endsSysEx ? size - 1 : size);

    if (continuation)
    {
        // The rest of one too long to keep, counted once.
        if (pending.discarding)
        {
            pending.discarding = ! endsSysEx;
            return false;
        }

        if (pending.size == 0)
        {
            droppedIn.fetch_add (1, std::memory_order_relaxed); // its start was lost
            pending.discarding = ! endsSysEx;
            return false;
        }

        if (pending.size + size > (std::uint32_t) maxMessageBytes)
        {
            dropPending();
            pending.discarding = ! endsSysEx;
            return false;
        }

        std::copy (data, data + size, pending.bytes.begin() + pending.size);
        pending.size += size;

        if (! endsSysEx)
            return false;

        out = pending.bytes.data();
        outSize = pending.size;
        pending.size = 0;
        return true;
    }

    // Any other message cuts a SysEx short.
    dropPending();

    if (! isWholeMessage (data, size))
    {
        droppedIn.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    out = data;
    outSize = size;
    return true;
}

} // namespace ledra

#endif
