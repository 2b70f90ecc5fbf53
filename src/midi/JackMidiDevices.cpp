#include "midi/JackMidiDevices.h"

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackLibrary.h"
#include "midi/MessageRing.h"
#include "midi/StoredDefaultOutput.h"
#include "platform/Log.h"

#include <semaphore.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

namespace
{
void ignoreJackMessage (const char*)
{
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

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

/** "<client>:<stem>" for one port of a "<stem> in" / "<stem> out" pair of a
    client (also with "_" or "-"); the port's own name otherwise. */
juce::String displayName (const juce::String& portName, bool isInput, const juce::StringArray& oppositePorts)
{
    static const char* const separators[] = {" ", "_", "-"};
    const juce::String mine (isInput ? "in" : "out"), theirs (isInput ? "out" : "in");

    for (const char* separator : separators)
    {
        const auto suffix = separator + mine;

        if (! portName.endsWithIgnoreCase (suffix) || portName.length() <= suffix.length())
            continue;

        const auto stem = portName.dropLastCharacters (suffix.length());

        for (const auto& other : oppositePorts)
            if (other.equalsIgnoreCase (stem + separator + theirs))
                return stem;
    }

    return portName;
}
} // namespace

//==============================================================================
struct JackMidiDevices::Impl
{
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

    /** A port of another client as the lists show it. */
    struct Listed
    {
        juce::MidiDeviceInfo info;
        juce::String portName;
    };

    Impl (const JackLibrary& library, juce::String name)
        : jack (library),
          clientName (std::move (name))
    {
        sem_init (&inboundReady, 0, 0);
    }

    ~Impl()
    {
        // What was sent last (the Launchpad given back) goes out before the client closes.
        const auto end = nowMs() + 500.0;

        while (client != nullptr && ! (serverGone != nullptr && serverGone->load()) && nowMs() < end && ! std::all_of (outputs.begin(), outputs.end(), [] (const OutputSlot& slot) { return slot.ring.isEmpty(); }))
            std::this_thread::sleep_for (std::chrono::milliseconds (2));

        closeClient();
        stopping = true;
        sem_post (&inboundReady);

        if (delivery.joinable())
            delivery.join();

        sem_destroy (&inboundReady);
    }

    //==========================================================================
    bool openClient()
    {
        jack_status_t status {};
        client = jack.client_open (clientName.toRawUTF8(), JackNoStartServer, &status);

        if (client == nullptr)
            return false;

        ownName = juce::String::fromUTF8 (jack.get_client_name (client));

        // Every handle from a previous server is dead from now on.
        for (int i = 0; i < inputSlots; ++i)
        {
            auto& slot = inputs[(size_t) i];
            const std::lock_guard<std::mutex> guard (slot.lock);
            ++slot.generation;
            slot.port = jack.port_register (client, ("midi in " + juce::String (i + 1)).toRawUTF8(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        }

        for (int i = 0; i <= outputSlots; ++i)
        {
            auto& slot = outputs[(size_t) i];
            ++slot.generation;
            const auto portName = i == launchpadSlot ? juce::String ("launchpad") : "midi out " + juce::String (i);
            slot.port = jack.port_register (client, portName.toRawUTF8(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        }

        // A late word from a previous server must not end this connection.
        connections.push_back (std::make_unique<std::atomic<bool>> (false));
        serverGone = connections.back().get();
        jack.set_process_callback (client, process, this);
        jack.on_shutdown (client, serverStopped, serverGone);

        if (jack.activate (client) != 0)
        {
            closeClient();
            return false;
        }

        if (! delivery.joinable())
            delivery = std::thread ([this] { deliver(); });

        return true;
    }

    void closeClient()
    {
        if (client == nullptr)
            return;

        jack.client_close (client); // no process callback runs after this
        client = nullptr;
        serverGone = nullptr;

        // Every device connected went away with the server.
        const auto forget = [this] (auto& slot) {
            slot.port = nullptr;

            if (slot.peer.isNotEmpty())
                ++epochs[slot.peer];

            slot.peer.clear();
        };

        for (auto& slot : inputs)
            forget (slot);

        for (auto& slot : outputs)
            forget (slot);
    }

    /** On every use from the message thread: notices a stopped server, tries
        a new one about once a second, and reports dropped messages. */
    bool ensureClient()
    {
        if (client != nullptr && serverGone != nullptr && serverGone->load())
        {
            logLine ("JACK server stopped: its MIDI ports are gone until a server runs again");
            closeClient();
            lastAttemptMs = nowMs();
        }

        if (client == nullptr)
        {
            if (nowMs() - lastAttemptMs < 1000.0)
                return false;

            lastAttemptMs = nowMs();

            if (! openClient())
                return false;

            logLine ("JACK server running again: its MIDI ports are listed");
        }

        reportDrops();
        return true;
    }

    void reportDrops()
    {
        if (nowMs() - lastDropReportMs < 1000.0)
            return;

        lastDropReportMs = nowMs();
        const int in = droppedIn.load(), out = droppedOut.load();

        if (in > reportedIn)
            logLine ("JACK MIDI: " + juce::String (in - reportedIn) + " inbound messages dropped (too long, or arriving faster than they were read)");

        if (out > reportedOut)
            logLine ("JACK MIDI: " + juce::String (out - reportedOut) + " outbound messages dropped (too long, or sent faster than JACK took them)");

        reportedIn = in;
        reportedOut = out;
    }

    //==========================================================================
    static int process (jack_nframes_t frames, void* arg)
    {
        static_cast<Impl*> (arg)->processCycle (frames);
        return 0;
    }

    void processCycle (jack_nframes_t frames) noexcept
    {
        bool arrived = false;

        for (std::uint32_t i = 0; i < (std::uint32_t) inputSlots; ++i)
        {
            auto* port = inputs[i].port.load (std::memory_order_acquire);

            if (port == nullptr)
                continue;

            void* buffer = jack.port_get_buffer (port, frames);
            const auto count = jack.midi_get_event_count (buffer);
            const std::uint32_t tag = i | (inputs[i].generation.load (std::memory_order_relaxed) << 4);

            for (std::uint32_t k = 0; k < count; ++k)
            {
                jack_midi_event_t event;

                if (jack.midi_event_get (&event, buffer, k) != 0)
                    continue;

                if (event.size == 0 || event.size > (size_t) maxMessageBytes || ! inbound.push (tag, event.buffer, (std::uint32_t) event.size))
                    droppedIn.fetch_add (1, std::memory_order_relaxed);
                else
                    arrived = true;
            }
        }

        if (arrived)
            sem_post (&inboundReady);

        std::uint8_t bytes[maxMessageBytes];

        for (auto& slot : outputs)
        {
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
            std::uint32_t tag = 0;

            while (const auto size = slot.ring.peek (tag, bytes, sizeof (bytes)))
            {
                // A message for a port since closed, or that never fitted: gone.
                if (tag != generation || size > sizeof (bytes))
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

    static void serverStopped (void* arg)
    {
        static_cast<std::atomic<bool>*> (arg)->store (true);
    }

    /** The delivery thread: what arrived, to the receivers, off JACK's thread. */
    void deliver()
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

            std::uint32_t tag = 0;

            while (const auto size = inbound.peek (tag, bytes, sizeof (bytes)))
            {
                inbound.drop();
                const auto slotIndex = tag & 15;

                if (slotIndex >= (std::uint32_t) inputSlots || ! isWholeMessage (bytes, size))
                    continue;

                auto& slot = inputs[slotIndex];
                const std::lock_guard<std::mutex> guard (slot.lock);

                if (slot.receiver == nullptr || slot.generation.load() != (tag >> 4))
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

    //==========================================================================
    /** A port that went away drops its connections, and JACK may give a port
        registered again its old UUID: a connection found missing makes that
        port a new device, as a replugged one is. */
    void checkConnections()
    {
        const auto check = [this] (jack_port_t* port, juce::String& peer) {
            if (port != nullptr && peer.isNotEmpty() && ! jack.port_connected_to (port, peer.toRawUTF8()))
            {
                ++epochs[peer];
                peer.clear();
            }
        };

        for (auto& slot : inputs)
            check (slot.port.load(), slot.peer);

        for (auto& slot : outputs)
            check (slot.port.load(), slot.peer);
    }

    juce::String identifierOf (jack_port_t* port, const juce::String& name)
    {
        return juce::String ((juce::uint64) jack.port_uuid (port)) + "." + juce::String (epochs[name]);
    }

    /** Ports of other clients, of one direction, as the lists show them. */
    std::vector<Listed> list (bool othersInputs)
    {
        std::vector<Listed> result;

        if (! ensureClient())
            return result;

        checkConnections();

        juce::StringArray ins, outs;
        collect (JackPortIsInput, ins);
        collect (JackPortIsOutput, outs);

        for (const auto& name : othersInputs ? ins : outs)
        {
            auto* port = jack.port_by_name (client, name.toRawUTF8());

            if (port == nullptr)
                continue;

            result.push_back ({{displayName (name, othersInputs, othersInputs ? outs : ins), identifierOf (port, name)}, name});
        }

        return result;
    }

    void collect (unsigned long flags, juce::StringArray& names)
    {
        if (const char** ports = jack.get_ports (client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags))
        {
            for (auto** p = ports; *p != nullptr; ++p)
            {
                auto* port = jack.port_by_name (client, *p);

                if (port != nullptr && ! jack.port_is_mine (client, port))
                    names.add (juce::String::fromUTF8 (*p));
            }

            jack.free (ports);
        }
    }

    static juce::Array<juce::MidiDeviceInfo> infos (const std::vector<Listed>& listed)
    {
        juce::Array<juce::MidiDeviceInfo> result;

        for (const auto& entry : listed)
            result.add (entry.info);

        return result;
    }

    /** The listed port with this identifier, in one direction; empty when none. */
    Listed find (const juce::String& identifier, bool othersInputs)
    {
        for (auto& entry : list (othersInputs))
            if (entry.info.identifier == identifier)
                return entry;

        return {};
    }

    bool connectPorts (const juce::String& source, const juce::String& destination)
    {
        const auto result = jack.connect (client, source.toRawUTF8(), destination.toRawUTF8());
        return result == 0 || result == EEXIST;
    }

    juce::String portName (bool output, int slot) const
    {
        if (output)
            return ownName + ":" + (slot == launchpadSlot ? juce::String ("launchpad") : "midi out " + juce::String (slot));

        return ownName + ":midi in " + juce::String (slot + 1);
    }

    /** Moves the Launchpad's port to another device, or to none. */
    void selectDefault (const juce::String& identifier)
    {
        auto& slot = outputs[launchpadSlot];

        if (auto* port = slot.port.load(); port != nullptr && client != nullptr)
            jack.port_disconnect (client, port);

        ++slot.generation; // nothing queued for the previous device goes to the next
        slot.peer.clear();
        defaultInfo = {};

        if (identifier.isEmpty())
            return;

        const auto listed = find (identifier, true);

        if (listed.portName.isNotEmpty() && connectPorts (portName (true, launchpadSlot), listed.portName))
        {
            defaultInfo = listed.info;
            slot.peer = listed.portName;
        }
    }

    //==========================================================================
    static constexpr int launchpadSlot = 0;

    const JackLibrary& jack;
    const juce::String clientName;
    juce::String ownName;
    jack_client_t* client = nullptr;
    std::atomic<bool>* serverGone = nullptr;                     // this connection's flag
    std::vector<std::unique_ptr<std::atomic<bool>>> connections; // one per server met
    double lastAttemptMs = 0.0;
    double lastDropReportMs = 0.0;

    std::array<InputSlot, inputSlots> inputs;
    std::array<OutputSlot, outputSlots + 1> outputs; // the Launchpad's first
    MessageRing inbound {65536};
    std::atomic<int> droppedIn {0}, droppedOut {0};
    int reportedIn = 0, reportedOut = 0;

    sem_t inboundReady;
    std::thread delivery;
    std::atomic<bool> stopping {false};

    juce::MidiDeviceInfo defaultInfo;
    juce::ChangeBroadcaster broadcaster;
    std::map<juce::String, int> epochs; // per port name: times it went away under a connection
};

//==============================================================================
class JackMidiDevices::OutputPort : public MidiOutputPort
{
public:
    OutputPort (Impl& owner, int slotIndex, juce::MidiDeviceInfo device, bool owned)
        : impl (owner),
          slot (slotIndex),
          generation (owner.outputs[(size_t) slotIndex].generation.load()),
          info (std::move (device)),
          releaseOnClose (owned) {}

    ~OutputPort() override
    {
        auto& output = impl.outputs[(size_t) slot];

        if (! releaseOnClose || output.generation.load() != generation)
            return;

        if (auto* port = output.port.load(); port != nullptr && impl.client != nullptr)
            impl.jack.port_disconnect (impl.client, port);

        ++output.generation;
        output.inUse = false;
        output.peer.clear();
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        auto& output = impl.outputs[(size_t) slot];

        // A port closed, moved on, or from a server that has gone: like a device that went away.
        if (output.generation.load() != generation)
            return;

        const auto size = message.getRawDataSize();

        if (size > maxMessageBytes || ! output.ring.push (generation, message.getRawData(), (std::uint32_t) size))
            impl.droppedOut.fetch_add (1);
    }

private:
    Impl& impl;
    const int slot;
    const std::uint32_t generation;
    const juce::MidiDeviceInfo info;
    const bool releaseOnClose;
};

class JackMidiDevices::InputPort : public MidiInputPort
{
public:
    InputPort (Impl& owner, int slotIndex, juce::MidiDeviceInfo device, juce::MidiInputCallback* target)
        : impl (owner),
          slot (slotIndex),
          generation (owner.inputs[(size_t) slotIndex].generation.load()),
          info (std::move (device)),
          callback (target) {}

    ~InputPort() override
    {
        auto& input = impl.inputs[(size_t) slot];
        const std::lock_guard<std::mutex> guard (input.lock);

        if (input.generation.load() != generation)
            return;

        if (auto* port = input.port.load(); port != nullptr && impl.client != nullptr)
            impl.jack.port_disconnect (impl.client, port);

        input.receiver = nullptr;
        ++input.generation;
        input.inUse = false;
        input.peer.clear();
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    void start() override { setReceiver (callback); }
    void stop() override { setReceiver (nullptr); }

private:
    void setReceiver (juce::MidiInputCallback* receiver)
    {
        auto& input = impl.inputs[(size_t) slot];
        const std::lock_guard<std::mutex> guard (input.lock);

        if (input.generation.load() == generation)
            input.receiver = receiver;
    }

    Impl& impl;
    const int slot;
    const std::uint32_t generation;
    const juce::MidiDeviceInfo info;
    juce::MidiInputCallback* const callback;
};

//==============================================================================
std::unique_ptr<JackMidiDevices> JackMidiDevices::connect (const juce::String& clientName)
{
    const auto* library = JackLibrary::get();

    if (library == nullptr)
        return nullptr;

    // libjack would print every failed attempt to reach a server.
    library->set_error_function (ignoreJackMessage);
    library->set_info_function (ignoreJackMessage);

    auto impl = std::make_unique<Impl> (*library, clientName);

    if (! impl->openClient())
        return nullptr;

    return std::unique_ptr<JackMidiDevices> (new JackMidiDevices (std::move (impl)));
}

JackMidiDevices::JackMidiDevices (std::unique_ptr<Impl> implToUse)
    : impl (std::move (implToUse)) {}

JackMidiDevices::~JackMidiDevices() = default;

void JackMidiDevices::attachDeviceManager (juce::AudioDeviceManager*, const juce::XmlElement* restoredSetup)
{
    // Restored as the device manager restores its own: the stored identifier
    // if a port has it, else a port of the stored name; no change message.
    const auto stored = storedDefaultOutput (restoredSetup);

    if (stored.identifier.isEmpty() && stored.name.isEmpty())
        return;

    juce::String chosen;

    for (const auto& device : getAvailableOutputs())
        if (device.identifier == stored.identifier)
            chosen = device.identifier;

    for (const auto& device : getAvailableOutputs())
        if (chosen.isEmpty() && stored.name.isNotEmpty() && device.name == stored.name)
            chosen = device.identifier;

    if (chosen.isNotEmpty())
        impl->selectDefault (chosen);
}

juce::Array<juce::MidiDeviceInfo> JackMidiDevices::getAvailableOutputs()
{
    return Impl::infos (impl->list (true));
}

juce::Array<juce::MidiDeviceInfo> JackMidiDevices::getAvailableInputs()
{
    return Impl::infos (impl->list (false));
}

std::unique_ptr<MidiOutputPort> JackMidiDevices::openOutput (const juce::String& identifier)
{
    const auto listed = impl->find (identifier, true);

    if (listed.portName.isEmpty())
        return nullptr;

    for (int slot = 1; slot <= outputSlots; ++slot)
    {
        auto& output = impl->outputs[(size_t) slot];

        if (output.inUse)
            continue;

        if (! impl->connectPorts (impl->portName (true, slot), listed.portName))
            return nullptr;

        output.inUse = true;
        output.peer = listed.portName;
        return std::make_unique<OutputPort> (*impl, slot, listed.info, true);
    }

    return nullptr;
}

std::unique_ptr<MidiInputPort> JackMidiDevices::openInput (const juce::String& identifier, juce::MidiInputCallback* callback)
{
    const auto listed = impl->find (identifier, false);

    if (listed.portName.isEmpty())
        return nullptr;

    for (int slot = 0; slot < inputSlots; ++slot)
    {
        auto& input = impl->inputs[(size_t) slot];

        if (input.inUse)
            continue;

        if (! impl->connectPorts (listed.portName, impl->portName (false, slot)))
            return nullptr;

        {
            const std::lock_guard<std::mutex> guard (input.lock);
            input.inUse = true;
            input.peer = listed.portName;
        }

        return std::make_unique<InputPort> (*impl, slot, listed.info, callback);
    }

    return nullptr;
}

juce::String JackMidiDevices::getDefaultOutputIdentifier()
{
    return impl->defaultInfo.identifier;
}

MidiOutputPort* JackMidiDevices::getDefaultOutput()
{
    if (impl->defaultInfo.identifier.isEmpty())
        return nullptr;

    // Rebuilt when the connection changed, so the handle's generation is current.
    if (defaultPort == nullptr || defaultPort->getDeviceInfo() != impl->defaultInfo || defaultGeneration != impl->outputs[Impl::launchpadSlot].generation.load())
    {
        defaultGeneration = impl->outputs[Impl::launchpadSlot].generation.load();
        defaultPort = std::make_unique<OutputPort> (*impl, Impl::launchpadSlot, impl->defaultInfo, false);
    }

    return defaultPort.get();
}

void JackMidiDevices::setDefaultOutput (const juce::String& identifier)
{
    // As the device manager: the identifier already selected changes nothing.
    if (identifier == impl->defaultInfo.identifier)
        return;

    impl->selectDefault (identifier);
    impl->broadcaster.sendSynchronousChangeMessage();
}

void JackMidiDevices::addChangeListener (juce::ChangeListener* listener)
{
    impl->broadcaster.addChangeListener (listener);
}

void JackMidiDevices::removeChangeListener (juce::ChangeListener* listener)
{
    impl->broadcaster.removeChangeListener (listener);
}

int JackMidiDevices::droppedInbound() const noexcept
{
    return impl->droppedIn.load();
}

int JackMidiDevices::droppedOutbound() const noexcept
{
    return impl->droppedOut.load();
}

juce::String JackMidiDevices::ownPortName (bool output, int slot) const
{
    return impl->portName (output, slot);
}

#endif
