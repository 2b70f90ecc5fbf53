#include "SimulatedLaunchpad.h"

#include <cstring>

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

Launchpad::Launchpad (bool keepHistory)
    : keepMessages (keepHistory) {}

bool Launchpad::isLedIndex (int index) noexcept
{
    const int row = index / 10, column = index % 10;

    // 11..89: the grid and the right-hand column; 91..99: the top row and the logo.
    return row >= 1 && row <= 9 && column >= 1 && column <= 9;
}

bool Launchpad::apply (State& state, const juce::uint8* data, int size)
{
    static constexpr juce::uint8 header[] = {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D};

    if (size < 8 || std::memcmp (data, header, sizeof (header)) != 0 || data[size - 1] != 0xF7)
        return false;

    // Inside a SysEx every byte is 7-bit; a status byte is a framing error.
    for (int i = 1; i < size - 1; ++i)
        if (data[i] >= 0x80)
            return false;

    const int command = data[6];
    const auto* body = data + 7;
    const int bodySize = size - 8;

    if (command == 0x0E)
    {
        if (bodySize != 1 || body[0] > 1)
            return false;

        state.mode = body[0] == 1 ? Mode::programmer : Mode::live;
        ++state.modeSwitches;

        // Programmer mode starts dark; Live mode shows the device's own view.
        state.leds.fill ({});
        return true;
    }

    if (command != 0x03)
        return false;

    // Check every entry before applying any: a message it cannot take is dropped whole.
    struct Entry
    {
        int index;
        Colour colour;
    };
    std::array<Entry, 81> entries {};
    int count = 0;

    for (int i = 0; i < bodySize;)
    {
        if (count == (int) entries.size() || i + 2 > bodySize)
            return false;

        const int type = body[i];
        const int index = body[i + 1];
        static constexpr int dataBytes[] = {1, 2, 1, 3};

        if (type > 3 || ! isLedIndex (index) || i + 2 + dataBytes[type] > bodySize)
            return false;

        const auto* value = body + i + 2;
        Colour colour;

        switch (type)
        {
            case 0:
                colour.kind = Colour::Kind::palette;
                colour.palette = value[0];
                break;
            case 1:
                colour.kind = Colour::Kind::flashing;
                colour.palette = value[0];
                colour.paletteB = value[1];
                break;
            case 2:
                colour.kind = Colour::Kind::pulsing;
                colour.palette = value[0];
                break;
            default:
                colour.red = value[0];
                colour.green = value[1];
                colour.blue = value[2];
                break;
        }

        entries[(size_t) count++] = {index, colour};
        i += 2 + dataBytes[type];
    }

    if (count == 0)
        return false;

    if (state.mode != Mode::programmer)
    {
        ++state.ignoredInLive;
        return true;
    }

    for (int k = 0; k < count; ++k)
        state.leds[(size_t) entries[(size_t) k].index] = entries[(size_t) k].colour;

    ++state.lightingMessages;
    state.lastEntries = count;
    return true;
}

void Launchpad::receive (const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (keepMessages)
        received.push_back (message);

    if (! apply (state, message.getRawData(), message.getRawDataSize()))
        ++unparsed;
}

void Launchpad::powerOn()
{
    const std::lock_guard<std::mutex> guard (lock);
    state.mode = Mode::live;
    state.leds.fill ({});
}

Launchpad::Mode Launchpad::mode() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return state.mode;
}

int Launchpad::unparsedCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return unparsed;
}

int Launchpad::ignoredInLiveCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return state.ignoredInLive;
}

int Launchpad::modeSwitchCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return state.modeSwitches;
}

int Launchpad::lightingMessageCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return state.lightingMessages;
}

int Launchpad::lastLightingEntryCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return state.lastEntries;
}

Launchpad::Colour Launchpad::led (int index) const
{
    const std::lock_guard<std::mutex> guard (lock);

    if (state.mode != Mode::programmer || ! isLedIndex (index))
        return {};

    return state.leds[(size_t) index];
}

Launchpad::Colour Launchpad::pad (int row, int column) const
{
    return led (81 + column - 10 * row);
}

bool Launchpad::allLedsDark() const
{
    for (int index = 11; index <= 99; ++index)
        if (isLedIndex (index) && ! led (index).isDark())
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

} // namespace sim
