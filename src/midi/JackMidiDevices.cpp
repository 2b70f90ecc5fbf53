#include "midi/JackMidiDevices.h"

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackClient.h"
#include "midi/JackLibrary.h"
#include "midi/JackMidiPorts.h"
#include "midi/JackPortList.h"
#include "midi/StoredDefaultOutput.h"
#include "platform/Log.h"

#include <cerrno>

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
          ports (library),
          portList (library),
          client (library, std::move (name), ports, [this] (const juce::String& peer) { portList.forget (peer); }) {}

    /** On every use from the message thread: the connection, and the drops to report. */
    bool ready()
    {
        if (! client.ensure())
            return false;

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

        return portList.list (client.handle(), othersInputs, ports);
    }

    JackPortList::Listed find (const juce::String& identifier, bool othersInputs)
    {
        if (! ready())
            return {};

        return portList.find (client.handle(), identifier, othersInputs, ports);
    }

    bool connectPorts (const juce::String& source, const juce::String& destination)
    {
        const auto result = jack.connect (client.handle(), source.toRawUTF8(), destination.toRawUTF8());
        return result == 0 || result == EEXIST;
    }

    juce::String portName (bool output, int slot) const
    {
        return JackMidiPorts::portName (client.ownName(), output, slot);
    }

    /** Moves the Launchpad's port to another device, or to none. */
    void selectDefault (const juce::String& identifier)
    {
        auto& slot = ports.outputs[JackMidiPorts::launchpadSlot];

        if (auto* port = slot.port.load(); port != nullptr && client.handle() != nullptr)
            jack.port_disconnect (client.handle(), port);

        ++slot.generation; // nothing queued for the previous device goes to the next
        slot.peer.clear();
        defaultInfo = {};

        if (identifier.isEmpty())
            return;

        const auto listed = find (identifier, true);

        if (listed.portName.isNotEmpty() && connectPorts (portName (true, JackMidiPorts::launchpadSlot), listed.portName))
        {
            defaultInfo = listed.info;
            slot.peer = listed.portName;
        }
    }

    const JackLibrary& jack;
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

        if (auto* port = output.port.load(); port != nullptr && impl.client.handle() != nullptr)
            impl.jack.port_disconnect (impl.client.handle(), port);

        ++output.generation;
        output.inUse = false;
        output.peer.clear();
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        impl.ports.send (slot, generation, message);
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

        if (auto* port = input.port.load(); port != nullptr && impl.client.handle() != nullptr)
            impl.jack.port_disconnect (impl.client.handle(), port);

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
        auto& input = impl->ports.inputs[(size_t) slot];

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

#endif
