#include "SimulatedMidiDevices.h"

#include <cstring>
#include <stdexcept>

namespace sim
{

//==============================================================================
void RecordingOutput::receive (const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> guard (lock);
    received.push_back (message);
}

std::vector<juce::MidiMessage> RecordingOutput::messages() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

//==============================================================================
Launchpad::Launchpad (bool keepHistory)
    : keepMessages (keepHistory) {}

bool Launchpad::isLedIndex (int index) noexcept
{
    const int row = index / 10, column = index % 10;

    if (row >= 1 && row <= 8 && column >= 1 && column <= 9)
        return true; // the grid and the right-hand buttons

    return row == 9 && column >= 1 && column <= 9; // the top buttons and the logo
}

bool Launchpad::parse (const juce::uint8* data, int size)
{
    static constexpr juce::uint8 header[] = {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D};

    if (size < 8 || std::memcmp (data, header, sizeof (header)) != 0 || data[size - 1] != 0xF7)
        return false;

    const int command = data[6];
    const auto* body = data + 7;
    const int bodySize = size - 8;

    if (command == 0x0E)
    {
        if (bodySize != 1 || body[0] > 1)
            return false;

        currentMode = body[0] == 1 ? Mode::programmer : Mode::live;
        ++modeSwitches;
        return true;
    }

    if (command == 0x03)
    {
        if (bodySize == 0 || bodySize % 5 != 0)
            return false;

        // Check every entry before applying any, as a malformed message is dropped whole.
        for (int i = 0; i < bodySize; i += 5)
        {
            if (body[i] != 0x03 || ! isLedIndex (body[i + 1]))
                return false;

            for (int k = 2; k < 5; ++k)
                if (body[i + k] > 127)
                    return false;
        }

        for (int i = 0; i < bodySize; i += 5)
            leds[(size_t) body[i + 1]] = {body[i + 2], body[i + 3], body[i + 4]};

        ++lightingMessages;
        lastEntries = bodySize / 5;
        return true;
    }

    return false;
}

void Launchpad::receive (const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (keepMessages)
        received.push_back (message);

    if (! parse (message.getRawData(), message.getRawDataSize()))
        ++unparsed;
}

Launchpad::Mode Launchpad::mode() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return currentMode;
}

int Launchpad::unparsedCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return unparsed;
}

int Launchpad::modeSwitchCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return modeSwitches;
}

int Launchpad::lightingMessageCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return lightingMessages;
}

int Launchpad::lastLightingEntryCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return lastEntries;
}

Launchpad::Colour Launchpad::led (int index) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return index >= 0 && index < (int) leds.size() ? leds[(size_t) index] : Colour {};
}

Launchpad::Colour Launchpad::pad (int row, int column) const
{
    return led (81 + column - 10 * row);
}

bool Launchpad::allLedsDark() const
{
    const std::lock_guard<std::mutex> guard (lock);

    for (int index = 0; index < (int) leds.size(); ++index)
        if (isLedIndex (index) && ! leds[(size_t) index].isDark())
            return false;

    return true;
}

int Launchpad::litPadCount() const
{
    int count = 0;

    for (int column = 0; column < 8; ++column)
        count += litPadsInColumn (column);

    return count;
}

int Launchpad::litPadsInColumn (int column) const
{
    int count = 0;

    for (int row = 0; row < 8; ++row)
        if (! pad (row, column).isDark())
            ++count;

    return count;
}

juce::String Launchpad::describeGrid() const
{
    juce::String text;

    for (int row = 0; row < 8; ++row)
    {
        for (int column = 0; column < 8; ++column)
        {
            const auto c = pad (row, column);
            text << (c.isDark() ? "." : (c.red > 0 && c.green == 0 ? "R" : (c.green > 0 && c.red == 0 ? "G" : "Y")));
        }

        text << "\n";
    }

    return text;
}

std::vector<juce::MidiMessage> Launchpad::messages() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

//==============================================================================
class InputDevice::Port : public MidiInputPort
{
public:
    Port (std::shared_ptr<InputDevice> d, juce::MidiDeviceInfo i, juce::MidiInputCallback* cb)
        : device (std::move (d)),
          info (std::move (i))
    {
        const std::lock_guard<std::mutex> guard (device->lock);
        device->callback = cb;
        device->started = false;
    }

    ~Port() override
    {
        const std::lock_guard<std::mutex> guard (device->lock);
        device->callback = nullptr;
        device->started = false;
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    void start() override
    {
        const std::lock_guard<std::mutex> guard (device->lock);
        device->started = true;
    }

    void stop() override
    {
        // Delivery holds the same lock, so no callback runs once this returns.
        const std::lock_guard<std::mutex> guard (device->lock);
        device->started = false;
    }

private:
    std::shared_ptr<InputDevice> device;
    juce::MidiDeviceInfo info;
};

bool InputDevice::send (const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (! started || callback == nullptr)
        return false;

    callback->handleIncomingMidiMessage (nullptr, message);
    return true;
}

bool InputDevice::send (std::initializer_list<int> bytes)
{
    std::vector<juce::uint8> data;

    for (auto b : bytes)
        data.push_back ((juce::uint8) b);

    return send (juce::MidiMessage (data.data(), (int) data.size()));
}

bool InputDevice::isListening() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return started && callback != nullptr;
}

//==============================================================================
class Devices::OutputPort : public MidiOutputPort
{
public:
    OutputPort (std::shared_ptr<OutputDevice> d, juce::MidiDeviceInfo i)
        : device (std::move (d)),
          info (std::move (i)) {}

    juce::MidiDeviceInfo getDeviceInfo() const override { return info; }

    void sendMessageNow (const juce::MidiMessage& message) override
    {
        if (device->unplugged.load())
            throw std::runtime_error ("simulated MIDI output unplugged: " + info.name.toStdString());

        ++device->sendCount;
        device->receive (message);
    }

private:
    std::shared_ptr<OutputDevice> device;
    juce::MidiDeviceInfo info;
};

Devices::Devices() = default;

Devices::~Devices() = default;

std::shared_ptr<OutputDevice> Devices::addOutput (const juce::String& name, const juce::String& identifier, std::shared_ptr<OutputDevice> device)
{
    const std::lock_guard<std::mutex> guard (listLock);
    outputs.push_back ({juce::MidiDeviceInfo (name, identifier), device});
    return device;
}

std::shared_ptr<Launchpad> Devices::addLaunchpad (const juce::String& name, const juce::String& identifier)
{
    auto launchpad = std::make_shared<Launchpad>();
    addOutput (name, identifier, launchpad);
    return launchpad;
}

std::shared_ptr<InputDevice> Devices::addInput (const juce::String& name, const juce::String& identifier)
{
    auto input = std::make_shared<InputDevice>();
    const std::lock_guard<std::mutex> guard (listLock);
    inputs.push_back ({juce::MidiDeviceInfo (name, identifier), input});
    return input;
}

Devices::VirtualPort Devices::addVirtualPort (const juce::String& name)
{
    VirtualPort port;
    port.input = addInput (name, "in:" + name);
    port.output = std::make_shared<RecordingOutput>();
    addOutput (name, "out:" + name, port.output);
    return port;
}

void Devices::removeOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (listLock);

    for (auto it = outputs.begin(); it != outputs.end(); ++it)
    {
        if (it->info.identifier == identifier)
        {
            it->device->unplugged = true; // ports still open on it now fail
            outputs.erase (it);
            return;
        }
    }
}

void Devices::removeInput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (listLock);

    for (auto it = inputs.begin(); it != inputs.end(); ++it)
    {
        if (it->info.identifier == identifier)
        {
            inputs.erase (it);
            return;
        }
    }
}

void Devices::unplug (const juce::String& identifier, bool isUnplugged)
{
    const std::lock_guard<std::mutex> guard (listLock);

    for (auto& entry : outputs)
        if (entry.info.identifier == identifier)
            entry.device->unplugged = isUnplugged;
}

void Devices::rememberDefaultOutput (const juce::String& identifier)
{
    openDefault (identifier);
}

int Devices::openInputCount() const
{
    const std::lock_guard<std::mutex> guard (listLock);
    int count = 0;

    for (const auto& entry : inputs)
        if (entry.device->isListening())
            ++count;

    return count;
}

juce::Array<juce::MidiDeviceInfo> Devices::getAvailableOutputs()
{
    const std::lock_guard<std::mutex> guard (listLock);
    juce::Array<juce::MidiDeviceInfo> list;

    for (const auto& entry : outputs)
        list.add (entry.info);

    return list;
}

juce::Array<juce::MidiDeviceInfo> Devices::getAvailableInputs()
{
    const std::lock_guard<std::mutex> guard (listLock);
    juce::Array<juce::MidiDeviceInfo> list;

    for (const auto& entry : inputs)
        list.add (entry.info);

    return list;
}

std::unique_ptr<MidiOutputPort> Devices::openOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (listLock);

    for (const auto& entry : outputs)
        if (entry.info.identifier == identifier)
            return std::make_unique<OutputPort> (entry.device, entry.info);

    return nullptr;
}

std::unique_ptr<MidiInputPort> Devices::openInput (const juce::String& identifier, juce::MidiInputCallback* callback)
{
    const std::lock_guard<std::mutex> guard (listLock);

    for (const auto& entry : inputs)
        if (entry.info.identifier == identifier)
            return std::make_unique<InputDevice::Port> (entry.device, entry.info, callback);

    return nullptr;
}

juce::String Devices::getDefaultOutputIdentifier()
{
    return defaultOutput != nullptr ? defaultOutput->getDeviceInfo().identifier : juce::String();
}

MidiOutputPort* Devices::getDefaultOutput()
{
    return defaultOutput.get();
}

void Devices::openDefault (const juce::String& identifier)
{
    defaultOutput.reset();

    if (identifier.isEmpty())
        return;

    const std::lock_guard<std::mutex> guard (listLock);

    for (const auto& entry : outputs)
    {
        if (entry.info.identifier == identifier)
        {
            defaultOutput = std::make_unique<OutputPort> (entry.device, entry.info);
            return;
        }
    }
}

void Devices::setDefaultOutput (const juce::String& identifier)
{
    // As the device manager: the same identifier again changes nothing and
    // sends no change message; a device that cannot be opened leaves none.
    if (identifier == getDefaultOutputIdentifier())
        return;

    openDefault (identifier);
    ++changeMessages;
    broadcaster.sendSynchronousChangeMessage();
}

void Devices::addChangeListener (juce::ChangeListener* listener)
{
    broadcaster.addChangeListener (listener);
}

void Devices::removeChangeListener (juce::ChangeListener* listener)
{
    broadcaster.removeChangeListener (listener);
}

} // namespace sim
