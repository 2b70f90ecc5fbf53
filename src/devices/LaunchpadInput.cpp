#include "devices/LaunchpadInput.h"

#include "midi/MidiPortNames.h"

namespace ledra
{

LaunchpadInput::LaunchpadInput (MidiDevices& devices)
    : midiDevices (devices) {}

LaunchpadInput::~LaunchpadInput()
{
    close();
}

LaunchpadInput::Opened LaunchpadInput::open (const juce::String& outputName)
{
    close();
    juce::MidiDeviceInfo paired;
    const auto inputs = midiDevices.getAvailableInputs();

    // The same name first (ALSA, a JACK port pair, WinMM's first port), then
    // the name the other direction gives the same device.
    for (const auto& device : inputs)
        if (paired.identifier.isEmpty() && device.name == outputName)
            paired = device;

    for (const auto& device : inputs)
        if (paired.identifier.isEmpty() && isSameDevicePort (outputName, device.name))
            paired = device;

    if (paired.identifier.isEmpty())
        return Opened::notListed;

    input = midiDevices.openInput (paired.identifier, this);

    if (input == nullptr)
        return Opened::couldNotOpen;

    // What an earlier device left unread is not this one's.
    std::uint8_t scratch[maxMessageBytes];

    while (take (scratch) != 0)
    {
    }

    input->start();
    return Opened::yes;
}

void LaunchpadInput::close()
{
    if (input == nullptr)
        return;

    input->stop();
    input.reset();
}

juce::String LaunchpadInput::name() const
{
    return input != nullptr ? input->getDeviceInfo().name : juce::String();
}

bool LaunchpadInput::isDisconnectedElsewhere() const
{
    return input != nullptr && input->wasDisconnectedElsewhere();
}

int LaunchpadInput::take (std::uint8_t* out) noexcept
{
    std::uint32_t tag = 0;
    const auto size = ring.peek (tag, out, maxMessageBytes);

    if (size == 0)
        return 0;

    ring.drop();

    // A longer message was cut: it is no message of the device's.
    return size <= (std::uint32_t) maxMessageBytes ? (int) size : -1;
}

void LaunchpadInput::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto size = (std::uint32_t) message.getRawDataSize();

    if (! ring.push (0, message.getRawData(), size))
        dropped.fetch_add (1, std::memory_order_relaxed);
}

} // namespace ledra
