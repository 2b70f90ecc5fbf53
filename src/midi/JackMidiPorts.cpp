#include "midi/JackMidiPorts.h"

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackMessageTag.h"

#include <ctime>

namespace
{
/** Whole messages only: a status byte first, the length its status gives,
    SysEx from F0 to F7; JACK may hand over a long SysEx in pieces. */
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
        // yet: what is written now would reach nobody (the Launchpad
        // would miss the switch to programmer mode). Keep it for the
        // cycle that has the connection.
        if (jack.port_connected (port) == 0)
            continue;

        const auto generation = slot.generation.load (std::memory_order_relaxed);
        std::uint32_t packed = 0;

        while (const auto size = slot.ring.peek (packed, bytes, sizeof (bytes)))
        {
            // A message for a port since closed, or that never fitted: gone.
            if (! JackMessageTag::unpack (packed).isCurrent (i, generation) || size > sizeof (bytes))
            {
                slot.ring.drop();
                continue;
            }

            if (jack.midi_event_write (buffer, 0, bytes, size) != 0)
                break; // the port's buffer is full: the rest goes next cycle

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

            if (tag.slot >= (std::uint32_t) inputSlots || ! isWholeMessage (bytes, size))
                continue;

            auto& slot = inputs[tag.slot];
            const std::lock_guard<std::mutex> guard (slot.lock);

            if (slot.receiver == nullptr || ! tag.isCurrent (tag.slot, slot.generation.load()))
                continue;

            try
            {
                slot.receiver->handleIncomingMidiMessage (nullptr, juce::MidiMessage (bytes, (int) size));
            }
            catch (...)
            {
            }
        }
    }
}

#endif
