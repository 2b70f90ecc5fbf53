#include "SimulatedLaunchpad.h"

#include "SimulatedMidi.h"

#include <cstring>

namespace sim
{

//==============================================================================
void RecordingOutput::receive (const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> guard (lock);
    received.push_back (message);
    lastReceivedMs = juce::Time::getMillisecondCounterHiRes();
}

std::vector<juce::MidiMessage> RecordingOutput::messages() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

//==============================================================================
bool Launchpad::Colour::isDark() const noexcept
{
    if (kind == Kind::rgb)
        return red == 0 && green == 0 && blue == 0;

    return palette == 0 && (kind != Kind::flashing || paletteB == 0);
}

bool Launchpad::Colour::operator== (const Colour& o) const noexcept
{
    return kind == o.kind && red == o.red && green == o.green && blue == o.blue && palette == o.palette && paletteB == o.paletteB;
}

Launchpad::Launchpad (bool keepHistory, lp_model model, bool bootloader)
    : deviceModel (model),
      inBootloader (bootloader),
      keepMessages (keepHistory)
{
    lp_device_init_as (&device, model, bootloader ? 1 : 0);
}

void Launchpad::receive (const juce::MidiMessage& message)
{
    std::function<void (const juce::MidiMessage&)> answer;
    juce::MidiMessage reply;
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (losesNext.load() > 0)
        {
            --losesNext;
            return;
        }

        if (keepMessages)
            received.push_back (message);

        int entries = 0;
        const auto result = lp_device_take (&device, message.getRawData(), (size_t) message.getRawDataSize(), &entries);

        if (result == LP_TOOK_LAYOUT)
            ++modeSwitches;

        if (result == LP_TOOK_LIGHTING)
        {
            ++lightingMessages;
            lastEntries = entries;
        }

        if (device.reply_size == 0)
            return;

        reply = juce::MidiMessage (device.reply, (int) device.reply_size);
        sentBack.push_back (reply);
        answer = onAnswer;
    }

    if (answer)
        answer (reply);
    else if (answersInquiry)
        sendFromDevice (reply);
}

void Launchpad::connectInput (std::shared_ptr<InputDevice> deviceInput)
{
    const std::lock_guard<std::mutex> guard (lock);
    input = std::move (deviceInput);
}

bool Launchpad::sendFromDevice (const juce::MidiMessage& message)
{
    std::shared_ptr<InputDevice> to;
    {
        const std::lock_guard<std::mutex> guard (lock);
        to = input;
    }

    return to != nullptr && message.getRawDataSize() > 0 && to->send (message);
}

bool Launchpad::press (int index)
{
    const auto message = button (index, true);
    return message.getRawDataSize() == 3 && sendFromDevice (message);
}

bool Launchpad::release (int index)
{
    const auto message = button (index, false);
    return message.getRawDataSize() == 3 && sendFromDevice (message);
}

void Launchpad::powerOn()
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto taken = device.taken, unparsed = device.unparsed, live = device.live_lighting;
    lp_device_init_as (&device, deviceModel, inBootloader ? 1 : 0);
    device.taken = taken;
    device.unparsed = unparsed;
    device.live_lighting = live;
}

Launchpad::Mode Launchpad::mode() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return device.mode == LP_MODE_PROGRAMMER ? Mode::programmer : Mode::live;
}

int Launchpad::unparsedCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) device.unparsed;
}

int Launchpad::ignoredInLiveCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) device.live_lighting;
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

std::vector<juce::MidiMessage> Launchpad::answers() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return sentBack;
}

Launchpad::Colour Launchpad::led (int index) const
{
    const std::lock_guard<std::mutex> guard (lock);

    if (device.mode != LP_MODE_PROGRAMMER || ! lp_model_led_valid (deviceModel, index))
        return {};

    const auto& light = device.leds[index];
    Colour colour;

    switch (light.type)
    {
        case LP_STATIC:
            colour.kind = Colour::Kind::palette;
            colour.palette = light.data[0];
            break;
        case LP_FLASHING:
            colour.kind = Colour::Kind::flashing;
            colour.palette = light.data[0];
            colour.paletteB = light.data[1];
            break;
        case LP_PULSING:
            colour.kind = Colour::Kind::pulsing;
            colour.palette = light.data[0];
            break;
        default:
            colour.red = light.data[0];
            colour.green = light.data[1];
            colour.blue = light.data[2];
            break;
    }

    return colour;
}

Launchpad::Colour Launchpad::pad (int row, int column) const
{
    return led (lp_pad_index (row, column));
}

bool Launchpad::allLedsDark() const
{
    for (int index = 0; index < LP_LED_SLOTS; ++index)
        if (lp_model_led_valid (deviceModel, index) && ! led (index).isDark())
            return false;

    return true;
}

bool Launchpad::showsOurPicture() const
{
    return mode() == Mode::programmer && ! allLedsDark();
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
    juce::String text (mode() == Mode::programmer ? "programmer mode\n" : "Live mode\n");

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

juce::MidiMessage Launchpad::button (int index, bool pressed) const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::uint8_t bytes[3] {};
    const auto size = lp_button (&device, index, pressed ? 1 : 0, bytes);
    return size > 0 ? juce::MidiMessage (bytes, (int) size) : juce::MidiMessage();
}

} // namespace sim
