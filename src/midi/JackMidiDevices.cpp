#include "midi/JackMidiDevices.h"

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackClient.h"
#include "midi/JackLibrary.h"
#include "midi/JackMidiPorts.h"
#include "midi/JackPortList.h"
#include "midi/JackPortRegistry.h"
#include "midi/StoredDefaultOutput.h"
#include "platform/Log.h"

namespace ledra
{

namespace
{
    void ignoreJackMessage (const char*)
    {
    }

    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }
} // namespace

//==============================================================================
struct JackMidiDevices::Impl
{
    Impl (const JackLibrary& library, juce::String name)
        : jack (library),
          registry (library),
          ports (library),
          portList (library, registry),
          client (library, std::move (name), ports, registry) {}

    /** On every use from the message thread: the connection, the ports that
        came and went and the connections that went, and the drops to report. */
    bool ready()
    {
        if (! client.ensure())
            return false;

        registry.update();
        ports.checkConnections (client.handle(), registry);
        reportDrops();
        return true;
    }

    void reportDrops()
    {
        if (nowMs() - lastDropReportMs < 1000.0)
            return;

        lastDropReportMs = nowMs();
        const int in = ports.droppedInbound(), out = ports.droppedOutbound();

        if (in > reportedIn)
            logLine ("JACK MIDI: " + juce::String (in - reportedIn) + " inbound messages dropped (too long, or arriving faster than they were read)");

        if (out > reportedOut)
            logLine ("JACK MIDI: " + juce::String (out - reportedOut) + " outbound messages dropped (too long, or sent faster than JACK took them)");

        reportedIn = in;
        reportedOut = out;
    }

    std::vector<JackPortList::Listed> list (bool othersInputs)
    {
        if (! ready())
            return {};

        return portList.list (client.handle(), othersInputs);
    }

    JackPortList::Listed find (const juce::String& identifier, bool othersInputs)
    {
        if (! ready())
            return {};

        return portList.find (client.handle(), identifier, othersInputs);
    }

    /** Connects, and follows the connection from then on. */
    bool connectPorts (const juce::String& source, const juce::String& destination, JackMidiPorts::Connection& connection, const juce::String& peer)
    {
        if (! client.connect (source, destination))
            return false;

        connection.makeTo (peer, registry.generation (peer));
        return true;
    }

    juce::String portName (bool output, int slot) const
    {
        return JackMidiPorts::portName (client.ownName(), output, slot);
    }

    /** Moves the Launchpad's port to another device, or to none. */
    void selectDefault (const juce::String& identifier)
    {
        auto& slot = ports.outputs[JackMidiPorts::launchpadSlot];

        client.disconnect (slot.port.load());
        ++slot.generation; // nothing queued for the previous device goes to the next
        slot.connection.clear();
        defaultInfo = {};

        if (identifier.isEmpty())
            return;

        const auto listed = find (identifier, true);

        if (listed.portName.isNotEmpty() && connectPorts (portName (true, JackMidiPorts::launchpadSlot), listed.portName, slot.connection, listed.portName))
            defaultInfo = listed.info;
    }

    const JackLibrary& jack;
    JackPortRegistry registry;
    JackMidiPorts ports;
    JackPortList portList;
    JackClient client; // closed first: no process cycle runs on the ports after it

    double lastDropReportMs = 0.0;
    int reportedIn = 0, reportedOut = 0;

    juce::MidiDeviceInfo defaultInfo;
    juce::ChangeBroadcaster broadcaster;
};

//==============================================================================
class JackMidiDevices::OutputPort : public MidiOutputPort
{
public:
    OutputPort (Impl& owner, int slotIndex, juce::MidiDeviceInfo device, bool owned)
        : impl (owner),
          slot (slotIndex),
          generation (owner.ports.outputs[(size_t) slotIndex].generation.load()),
          info (std::move (device)),
          releaseOnClose (owned) {}

    ~OutputPort() override
    {
        auto& output = impl.ports.outputs[(size_t) slot];

        if (! releaseOnClose || output.generation.load() != generation)
            return;

        impl.client.disconnect (output.port.load());
        ++output.generation;
        output.inUse = false;
        output.connection.clear();
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        impl.ports.send (slot, generation, message);
    }

    bool wasDisconnectedElsewhere() const override
    {
        const auto& output = impl.ports.outputs[(size_t) slot];
        return output.generation.load() == generation && output.connection.removedElsewhere;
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
          generation (owner.ports.inputs[(size_t) slotIndex].generation.load()),
          info (std::move (device)),
          callback (target) {}

    ~InputPort() override
    {
        auto& input = impl.ports.inputs[(size_t) slot];
        const std::lock_guard<std::mutex> guard (input.lock);

        if (input.generation.load() != generation)
            return;

        impl.client.disconnect (input.port.load());
        input.receiver = nullptr;
        ++input.generation;
        input.inUse = false;
        input.connection.clear();
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    bool wasDisconnectedElsewhere() const override
    {
        const auto& input = impl.ports.inputs[(size_t) slot];
        return input.generation.load() == generation && input.connection.removedElsewhere;
    }

    void start() override { setReceiver (callback); }
    void stop() override { setReceiver (nullptr); }

private:
    void setReceiver (juce::MidiInputCallback* receiver)
    {
        auto& input = impl.ports.inputs[(size_t) slot];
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

    if (! impl->client.open())
        return nullptr;

    return std::unique_ptr<JackMidiDevices> (new JackMidiDevices (std::move (impl)));
}

JackMidiDevices::JackMidiDevices (std::unique_ptr<Impl> implToUse)
    : impl (std::move (implToUse)) {}

JackMidiDevices::~JackMidiDevices()
{
    defaultPort.reset();
    impl->client.shutDown();

    // The server may still run the ports' process cycle once it answers again.
    if (! impl->client.closedInTime())
        impl.release();
}

void JackMidiDevices::quitting()
{
    impl->client.leaveConnectionsToClose();
}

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
    return JackPortList::infos (impl->list (true));
}

juce::Array<juce::MidiDeviceInfo> JackMidiDevices::getAvailableInputs()
{
    return JackPortList::infos (impl->list (false));
}

std::unique_ptr<MidiOutputPort> JackMidiDevices::openOutput (const juce::String& identifier)
{
    const auto listed = impl->find (identifier, true);

    if (listed.portName.isEmpty())
        return nullptr;

    for (int slot = 1; slot <= outputSlots; ++slot)
    {
        auto& output = impl->ports.outputs[(size_t) slot];

        if (output.inUse)
            continue;

        if (! impl->connectPorts (impl->portName (true, slot), listed.portName, output.connection, listed.portName))
            return nullptr;

        output.inUse = true;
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
        auto& input = impl->ports.inputs[(size_t) slot];

        if (input.inUse)
            continue;

        if (! impl->connectPorts (listed.portName, impl->portName (false, slot), input.connection, listed.portName))
            return nullptr;

        {
            const std::lock_guard<std::mutex> guard (input.lock);
            input.inUse = true;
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
    const auto generation = impl->ports.outputs[JackMidiPorts::launchpadSlot].generation.load();

    if (defaultPort == nullptr || defaultPort->getDeviceInfo() != impl->defaultInfo || defaultGeneration != generation)
    {
        defaultGeneration = generation;
        defaultPort = std::make_unique<OutputPort> (*impl, JackMidiPorts::launchpadSlot, impl->defaultInfo, false);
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
    return impl->ports.droppedInbound();
}

int JackMidiDevices::droppedOutbound() const noexcept
{
    return impl->ports.droppedOutbound();
}

juce::String JackMidiDevices::ownPortName (bool output, int slot) const
{
    return impl->portName (output, slot);
}

} // namespace ledra

#endif
