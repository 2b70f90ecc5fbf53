#include "SimulatedMidi.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

using namespace ledra;

namespace sim
{

//==============================================================================
bool InputDevice::send (const juce::MidiMessage& message, int timeoutMs)
{
    return world != nullptr && world->deliver (entry, message, timeoutMs);
}

bool InputDevice::send (std::initializer_list<int> bytes, int timeoutMs)
{
    std::vector<juce::uint8> data;

    for (auto b : bytes)
        data.push_back ((juce::uint8) b);

    return send (juce::MidiMessage (data.data(), (int) data.size()), timeoutMs);
}

bool InputDevice::isListening() const
{
    return world != nullptr && world->isListening (entry);
}

//==============================================================================
MidiWorld::MidiWorld (Os osToModel)
    : os (osToModel) {}

MidiWorld::~MidiWorld() = default;

std::shared_ptr<OutputDevice> MidiWorld::addOutput (const juce::String& name, const juce::String& identifier, std::shared_ptr<OutputDevice> device)
{
    const std::lock_guard<std::mutex> guard (lock);
    Entry entry;
    entry.info = {name, identifier};
    entry.device = device;
    entries.push_back (std::move (entry));
    return device;
}

std::shared_ptr<Launchpad> MidiWorld::addLaunchpad (const juce::String& name, const juce::String& identifier, lp_model model, bool withInput, bool bootloader)
{
    auto launchpad = std::make_shared<Launchpad> (true, model, bootloader);
    addOutput (name, identifier, launchpad);

    if (withInput)
        launchpad->connectInput (addInput (name, identifier));

    return launchpad;
}

std::shared_ptr<InputDevice> MidiWorld::addInput (const juce::String& name, const juce::String& identifier)
{
    auto input = std::make_shared<InputDevice>();
    const std::lock_guard<std::mutex> guard (lock);
    input->world = this;
    input->entry = (int) entries.size();
    Entry entry;
    entry.info = {name, identifier};
    entry.isInput = true;
    entry.input = input;
    entries.push_back (std::move (entry));
    return input;
}

MidiWorld::VirtualPort MidiWorld::addVirtualPort (const juce::String& name)
{
    VirtualPort port;
    port.input = addInput (name, "in:" + name);
    port.output = std::make_shared<RecordingOutput>();
    addOutput (name, "out:" + name, port.output);
    return port;
}

void MidiWorld::unplug (const juce::String& identifier)
{
    unplugWhere ([&] (const Entry& entry) { return entry.info.identifier == identifier; });
}

void MidiWorld::unplugWhere (const std::function<bool (const Entry&)>& matches)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& entry : entries)
    {
        if (entry.plugged && matches (entry))
        {
            entry.plugged = false;
            entry.plug->alive = false;
        }
    }
}

juce::String MidiWorld::nextIdentifier (const juce::String& identifier)
{
    if (os == Os::windows)
        return identifier;

    // A sequencer client number is handed out afresh.
    const auto base = identifier.upToFirstOccurrenceOf ("#", false, false);
    return base + "#" + juce::String (++replugs);
}

void MidiWorld::replugEntry (Entry& entry, const juce::String& newIdentifier)
{
    entry.info.identifier = newIdentifier;
    entry.plugged = true;
    entry.plug = std::make_shared<Plug>();

    if (entry.device != nullptr)
        entry.device->powerOn();
}

juce::String MidiWorld::replug (const juce::String& identifier)
{
    juce::String newIdentifier;
    {
        const std::lock_guard<std::mutex> guard (lock);
        newIdentifier = nextIdentifier (identifier);
    }

    return replug (identifier, newIdentifier);
}

juce::String MidiWorld::replug (const juce::String& identifier, const juce::String& newIdentifier)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& entry : entries)
        if (! entry.plugged && entry.info.identifier == identifier)
            replugEntry (entry, newIdentifier);

    return newIdentifier;
}

void MidiWorld::unplugNamed (const juce::String& name)
{
    unplugWhere ([&] (const Entry& entry) { return entry.info.name == name; });
}

void MidiWorld::replugNamed (const juce::String& name)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& entry : entries)
        if (! entry.plugged && entry.info.name == name)
            replugEntry (entry, nextIdentifier (entry.info.identifier));
}

void MidiWorld::sleep()
{
    unplugWhere ([] (const Entry&) { return true; });
}

void MidiWorld::wake (double sleptMs)
{
    suspended = suspended.load() + sleptMs;
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& entry : entries)
        if (! entry.plugged)
            replugEntry (entry, nextIdentifier (entry.info.identifier));
}

int MidiWorld::listingCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return listings;
}

int MidiWorld::openInputCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    int count = 0;

    for (int i = 0; i < (int) entries.size(); ++i)
        for (auto* platform : platforms)
            count += platform->openPortsOn (i, false);

    return count;
}

juce::Array<juce::MidiDeviceInfo> MidiWorld::list (bool inputs)
{
    const std::lock_guard<std::mutex> guard (lock);
    ++listings;
    juce::Array<juce::MidiDeviceInfo> result;

    for (const auto& entry : entries)
        if (entry.plugged && entry.isInput == inputs)
            result.add (entry.info);

    return result;
}

void MidiWorld::registerPlatform (Platform* platform)
{
    const std::lock_guard<std::mutex> guard (lock);
    platforms.push_back (platform);
}

void MidiWorld::unregisterPlatform (Platform* platform)
{
    const std::lock_guard<std::mutex> guard (lock);
    platforms.erase (std::remove (platforms.begin(), platforms.end(), platform), platforms.end());
}

bool MidiWorld::deliver (int entry, const juce::MidiMessage& message, int timeoutMs)
{
    auto delivery = std::make_shared<Platform::Delivery>();
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (entry < 0 || entry >= (int) entries.size() || ! entries[(size_t) entry].plugged)
            return false;

        for (auto* platform : platforms)
            platform->enqueue (entry, message, delivery);
    }

    std::unique_lock<std::mutex> waiting (delivery->lock);

    // Only a deaf input lets this run out: a failure, never a pace.
    if (! delivery->done.wait_for (waiting, std::chrono::milliseconds (timeoutMs), [&] { return delivery->pending == 0; }))
        return false;

    return delivery->delivered;
}

bool MidiWorld::isListening (int entry) const
{
    const std::lock_guard<std::mutex> guard (lock);

    if (entry < 0 || entry >= (int) entries.size() || ! entries[(size_t) entry].plugged)
        return false;

    for (auto* platform : platforms)
        if (platform->openPortsOn (entry, true) > 0)
            return true;

    return false;
}

//==============================================================================
void Platform::Delivery::finish (bool wasDelivered)
{
    const std::lock_guard<std::mutex> guard (lock);
    delivered = delivered || wasDelivered;

    if (--pending == 0)
        done.notify_all();
}

class Platform::SimOutput : public JuceMidi::Output
{
public:
    SimOutput (juce::MidiDeviceInfo i, std::shared_ptr<OutputDevice> d, std::shared_ptr<MidiWorld::Plug> p)
        : info (std::move (i)),
          device (std::move (d)),
          plug (std::move (p)) {}

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        if (device->throwOnSend.load())
            throw std::runtime_error ("simulated driver error: " + info.name.toStdString());

        // A device that went away swallows the message; the platform says nothing.
        if (! plug->alive.load())
        {
            ++device->droppedCount;
            return;
        }

        ++device->sendCount;
        device->receive (message);
    }

private:
    juce::MidiDeviceInfo info;
    std::shared_ptr<OutputDevice> device;
    std::shared_ptr<MidiWorld::Plug> plug;
};

class Platform::SimInput : public JuceMidi::Input
{
public:
    SimInput (Platform& p, int portNumber, juce::MidiDeviceInfo i)
        : platform (p),
          port (portNumber),
          info (std::move (i)) {}

    ~SimInput() override
    {
        stop();
        platform.removePort (port);
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    void start() override
    {
        if (started)
            return;

        started = true;
        platform.enablePort (port, true);
        platform.registerCallback();
    }

    void stop() override
    {
        if (! started)
            return;

        started = false;
        platform.enablePort (port, false);
        platform.unregisterCallback();
    }

private:
    Platform& platform;
    int port;
    juce::MidiDeviceInfo info;
    bool started = false;
};

Platform::Platform (MidiWorld& worldToUse)
    : world (worldToUse)
{
    world.registerPlatform (this);
}

Platform::~Platform()
{
    world.unregisterPlatform (this);
    defaultOutput.reset();
    {
        const std::lock_guard<std::mutex> guard (queueLock);
        closing = true;
        threadShouldExit = true;
    }
    queueSignal.notify_all();

    if (thread.joinable())
        thread.join();
}

juce::Array<juce::MidiDeviceInfo> Platform::getAvailableOutputs()
{
    return world.list (false);
}

juce::Array<juce::MidiDeviceInfo> Platform::getAvailableInputs()
{
    return world.list (true);
}

bool Platform::inputsShareOneThread() const
{
    return world.getOs() == Os::linux;
}

std::unique_ptr<JuceMidi::Output> Platform::openOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (world.lock);

    for (const auto& entry : world.entries)
        if (entry.plugged && ! entry.isInput && entry.info.identifier == identifier)
            return std::make_unique<SimOutput> (entry.info, entry.device, entry.plug);

    return nullptr;
}

std::unique_ptr<JuceMidi::Input> Platform::openInput (const juce::String& identifier, juce::MidiInputCallback* callback)
{
    int found = -1;
    juce::MidiDeviceInfo info;
    {
        const std::lock_guard<std::mutex> guard (world.lock);

        for (int i = 0; i < (int) world.entries.size(); ++i)
        {
            const auto& entry = world.entries[(size_t) i];

            if (entry.plugged && entry.isInput && entry.info.identifier == identifier)
            {
                found = i;
                info = entry.info;
                break;
            }
        }

        if (found < 0)
            return nullptr;

        // WinMM: an input one program has open no program can open again
        // (a DAW that claimed the Launchpad holds it).
        if (world.getOs() == Os::windows)
            for (auto* program : world.platforms)
                if (program->openPortsOn (found, false) > 0)
                    return nullptr;

        // The port is subscribed to the device as it is plugged in now.
        const int port = addPort (found, callback);

        if (world.getOs() == Os::windows)
            startThread(); // the driver's thread delivers whatever is started

        return std::make_unique<SimInput> (*this, port, info);
    }
}

int Platform::addPort (int entry, juce::MidiInputCallback* callback)
{
    const std::lock_guard<std::mutex> guard (portLock);
    const int port = nextPort++;
    auto state = std::make_unique<PortState>();
    state->entry = entry;
    state->callback = callback;
    state->plug = world.entries[(size_t) entry].plug;
    ports[port] = std::move (state);
    return port;
}

void Platform::removePort (int port)
{
    const std::lock_guard<std::mutex> guard (portLock);
    ports.erase (port);
}

void Platform::enablePort (int port, bool enable)
{
    const std::lock_guard<std::mutex> guard (portLock);

    if (auto it = ports.find (port); it != ports.end())
        it->second->enabled = enable;
}

int Platform::openPortsOn (int entry, bool startedOnly) const
{
    const std::lock_guard<std::mutex> guard (portLock);
    int count = 0;

    for (const auto& [number, state] : ports)
        if (state->entry == entry && state->plug->alive.load() && state->plug == world.entries[(size_t) entry].plug && (! startedOnly || state->enabled.load()))
            ++count;

    return count;
}

void Platform::enqueue (int entry, const juce::MidiMessage& message, const std::shared_ptr<Delivery>& delivery)
{
    const std::lock_guard<std::mutex> guard (portLock);

    for (const auto& [number, state] : ports)
    {
        // A port opened before a replug is not subscribed to the device that came back.
        if (state->entry != entry || state->plug != world.entries[(size_t) entry].plug)
            continue;

        {
            const std::lock_guard<std::mutex> counting (delivery->lock);
            ++delivery->pending;
        }

        {
            const std::lock_guard<std::mutex> queued (queueLock);
            queue.push_back ({number, message, delivery});
        }

        queueSignal.notify_all();
    }
}

void Platform::registerCallback()
{
    if (world.getOs() != Os::linux)
        return;

    if (++activeCallbacks == 1)
        startThread();
}

void Platform::unregisterCallback()
{
    if (world.getOs() != Os::linux)
        return;

    // Only asks the thread to exit: it notices at its next wake-up, and until
    // then a start finds it running and starts nothing.
    if (--activeCallbacks == 0)
    {
        const std::lock_guard<std::mutex> guard (threadLock);

        if (threadHandle)
            threadShouldExit = true;
    }
}

void Platform::startThread()
{
    const std::lock_guard<std::mutex> guard (threadLock);

    if (threadHandle)
        return;

    if (thread.joinable())
        thread.join(); // it has returned: its handle is cleared

    threadShouldExit = false;
    threadHandle = true;
    thread = std::thread ([this] { run(); });
}

bool Platform::inputThreadRunning() const
{
    const std::lock_guard<std::mutex> guard (threadLock);
    return threadHandle;
}

void Platform::run()
{
    const bool polls = world.getOs() == Os::linux;
    std::unique_lock<std::mutex> guard (queueLock);

    while (! threadShouldExit.load())
    {
        // poll() with its 100 ms timeout: woken by input, not by the request to exit.
        const auto ready = [this] { return ! queue.empty() || closing; };

        if (polls)
        {
            if (! queueSignal.wait_for (guard, std::chrono::milliseconds (100), ready))
                continue;
        }
        else
        {
            queueSignal.wait (guard, ready);
        }

        if (threadShouldExit.load() || closing)
            break;

        while (! queue.empty())
        {
            auto event = std::move (queue.front());
            queue.pop_front();
            guard.unlock();
            deliver (event);
            guard.lock();
        }
    }

    guard.unlock();
    const std::lock_guard<std::mutex> handle (threadLock);
    threadHandle = false;
}

void Platform::deliver (Event& event)
{
    lastDelivery = juce::Time::getMillisecondCounterHiRes();
    bool delivered = false;
    {
        const std::lock_guard<std::mutex> guard (portLock);

        if (auto it = ports.find (event.port); it != ports.end() && it->second->enabled.load())
        {
            it->second->callback->handleIncomingMidiMessage (nullptr, event.message);
            delivered = true;
        }
    }

    event.delivery->finish (delivered);
}

//==============================================================================
void Platform::attach (juce::AudioDeviceManager* manager, const juce::XmlElement* restoredSetup)
{
    deviceManager = manager;

    if (manager == nullptr || restoredSetup == nullptr)
        return;

    // As the device manager initialises from a stored setup: the stored
    // identifier if it is listed (whatever device has it now), else a
    // device of the stored name.
    const juce::MidiDeviceInfo stored (restoredSetup->getStringAttribute ("defaultMidiOutput"),
                                       restoredSetup->getStringAttribute ("defaultMidiOutputDevice"));
    juce::String chosen;

    for (const auto& device : getAvailableOutputs())
        if (stored.identifier.isNotEmpty() && device.identifier == stored.identifier)
            chosen = device.identifier;

    if (chosen.isEmpty())
        for (const auto& device : getAvailableOutputs())
            if (chosen.isEmpty() && stored.name.isNotEmpty() && device.name == stored.name)
                chosen = device.identifier;

    if (chosen.isNotEmpty())
        if ((defaultOutput = openOutput (chosen)) != nullptr)
            defaultInfo = defaultOutput->getDeviceInfo();
}

juce::String Platform::getDefaultOutputIdentifier()
{
    return defaultInfo.identifier;
}

JuceMidi::Output* Platform::getDefaultOutput()
{
    return defaultOutput.get();
}

void Platform::setDefaultOutput (const juce::String& identifier)
{
    if (identifier == defaultInfo.identifier)
        return;

    defaultOutput.reset();
    defaultInfo = {};

    if (identifier.isNotEmpty())
        if ((defaultOutput = openOutput (identifier)) != nullptr)
            defaultInfo = defaultOutput->getDeviceInfo();

    ++changeMessages;

    // The real device manager restarts the audio callbacks and then tells its
    // listeners; it does so for an identifier it cannot open as well.
    if (deviceManager != nullptr)
        deviceManager->setDefaultMidiOutputDevice ("simulated-output-" + juce::String (++restarts));
    else
        ownBroadcaster.sendSynchronousChangeMessage();
}

void Platform::addChangeListener (juce::ChangeListener* listener)
{
    if (deviceManager != nullptr)
        deviceManager->addChangeListener (listener);
    else
        ownBroadcaster.addChangeListener (listener);
}

void Platform::removeChangeListener (juce::ChangeListener* listener)
{
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (listener);

    ownBroadcaster.removeChangeListener (listener);
}

} // namespace sim
