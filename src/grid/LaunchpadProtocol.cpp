#include "grid/LaunchpadProtocol.h"

#include <vector>

namespace ledra
{

Rgb paletteColour (int index) noexcept
{
    static constexpr std::array<Rgb, 12> palette {{
        {0, 0, 0},
        {127, 0, 0},
        {127, 28, 0},
        {127, 55, 0},
        {127, 85, 0},
        {124, 124, 0},
        {68, 127, 0},
        {0, 127, 0},
        {0, 127, 110},
        {0, 0, 127},
        {127, 0, 88},
        {127, 127, 127},
    }};

    if (index < 0 || index >= (int) palette.size())
        return {};

    return palette[(size_t) index];
}

Rgb padRgb (PadCode code) noexcept
{
    const int colour = padColourIndex (code);
    const int brightness = padBrightness (code);

    if (colour == 0 || brightness == 0)
        return {};

    const auto full = paletteColour (colour);
    const auto scale = [brightness] (std::uint8_t x)
    { return (std::uint8_t) ((x * brightness + 7) / 15); };
    return {scale (full.red), scale (full.green), scale (full.blue)};
}

static juce::MidiMessage launchpadMessage (const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> bytes (launchpadSysExHeader.begin(), launchpadSysExHeader.end());
    bytes.insert (bytes.end(), body.begin(), body.end());
    return juce::MidiMessage::createSysExMessage (bytes.data(), (int) bytes.size());
}

juce::MidiMessage programmerModeMessage (bool programmer)
{
    return launchpadMessage ({modeCommand, (std::uint8_t) (programmer ? 0x01 : 0x00)});
}

juce::MidiMessage allPadsColourMessage (std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::vector<std::uint8_t> body {lightingCommand};
    const auto entry = [&] (int note)
    {
        body.insert (body.end(), {lightingTypeRgb, (std::uint8_t) note, red, green, blue});
    };

    for (int row = 0; row < gridSize; ++row)
        for (int column = 0; column < gridSize; ++column)
            entry (padNote (row, column));

    for (auto note : topButtonNotes)
        entry (note);

    for (auto note : sideButtonNotes)
        entry (note);

    return launchpadMessage (body);
}

juce::MidiBuffer takeoverSequence()
{
    juce::MidiBuffer buffer;
    buffer.addEvent (programmerModeMessage (true), 0);
    buffer.addEvent (allPadsColourMessage (0, 0, 0), 0);
    return buffer;
}

juce::MidiBuffer releaseSequence()
{
    juce::MidiBuffer buffer;
    buffer.addEvent (allPadsColourMessage (0, 0, 0), 0);
    buffer.addEvent (programmerModeMessage (false), 0);
    return buffer;
}

} // namespace ledra
