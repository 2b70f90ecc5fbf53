#include "grid/LaunchpadProtocol.h"

#include <algorithm>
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
    const auto scale = [brightness] (std::uint8_t x) { return (std::uint8_t) ((x * brightness + 7) / 15); };
    return {scale (full.red), scale (full.green), scale (full.blue)};
}

static juce::MidiMessage launchpadMessage (const LaunchpadModel& model, const std::vector<std::uint8_t>& body)
{
    const auto header = launchpadSysExHeader (model);
    std::vector<std::uint8_t> bytes (header.begin(), header.end());
    bytes.insert (bytes.end(), body.begin(), body.end());
    return juce::MidiMessage::createSysExMessage (bytes.data(), (int) bytes.size());
}

juce::MidiMessage programmerModeMessage (const LaunchpadModel& model, bool programmer)
{
    return launchpadMessage (model, {modeCommand, (std::uint8_t) (programmer ? 0x01 : 0x00)});
}

juce::MidiMessage modeReadbackRequest (const LaunchpadModel& model)
{
    return launchpadMessage (model, {model.modeReadback});
}

ModeReport readModeReport (const LaunchpadModel& model, const std::uint8_t* data, int size) noexcept
{
    // F0 <header> <readback command> <value> [the Pro MK3's page and 00] F7
    const auto header = launchpadSysExHeader (model);
    constexpr int headerEnd = 1 + (int) header.size();

    if (data == nullptr || size < headerEnd + 3 || data[0] != 0xF0 || data[size - 1] != 0xF7 || ! std::equal (header.begin(), header.end(), data + 1) || data[headerEnd] != model.modeReadback)
        return ModeReport::notAReport;

    return data[headerEnd + 1] == model.programmerValue ? ModeReport::programmer : ModeReport::otherMode;
}

juce::MidiMessage allPadsColourMessage (const LaunchpadModel& model, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::vector<std::uint8_t> body {lightingCommand};
    const auto entry = [&] (int note) {
        body.insert (body.end(), {lightingTypeRgb, (std::uint8_t) note, red, green, blue});
    };

    for (int row = 0; row < gridSize; ++row)
        for (int column = 0; column < gridSize; ++column)
            entry (padNote (row, column));

    for (auto note : topButtonNotes)
        entry (note);

    for (auto note : sideButtonNotes)
        entry (note);

    return launchpadMessage (model, body);
}

juce::MidiBuffer takeoverSequence (const LaunchpadModel& model)
{
    juce::MidiBuffer buffer;
    buffer.addEvent (programmerModeMessage (model, true), 0);
    buffer.addEvent (allPadsColourMessage (model, 0, 0, 0), 0);
    return buffer;
}

juce::MidiBuffer releaseSequence (const LaunchpadModel& model)
{
    juce::MidiBuffer buffer;
    buffer.addEvent (allPadsColourMessage (model, 0, 0, 0), 0);
    buffer.addEvent (programmerModeMessage (model, false), 0);
    return buffer;
}

} // namespace ledra
