#pragma once

#include "grid/LaunchpadModel.h"
#include "grid/PadCode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace ledra
{

/** Red, green and blue on the device's 7-bit scale. */
struct Rgb
{
    std::uint8_t red = 0, green = 0, blue = 0;

    bool operator== (const Rgb& other) const noexcept
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

/** Manufacturer and device identifier that follow F0 in every message to a model. */
constexpr std::array<std::uint8_t, 5> launchpadSysExHeader (const LaunchpadModel& model) noexcept
{
    return {0x00, 0x20, 0x29, 0x02, model.modelByte};
}

constexpr std::uint8_t lightingCommand = 0x03;
constexpr std::uint8_t lightingTypeRgb = 0x03;
constexpr std::uint8_t modeCommand = 0x0E;

/** The eleven-colour palette; indices 0 and 12..15 are off. */
Rgb paletteColour (int index) noexcept;

/** The palette colour of a pad code scaled linearly by its brightness. */
Rgb padRgb (PadCode code) noexcept;

/** Programmer-mode LED index of a grid pad: 81..88 top row, 11..18 bottom. */
constexpr int padNote (int row, int column) noexcept
{
    return 81 + column - 10 * row;
}

/** LED indices of the buttons: above the grid left to right, right of it top to bottom. */
constexpr std::array<int, 8> topButtonNotes {91, 92, 93, 94, 95, 96, 97, 98};
constexpr std::array<int, 8> sideButtonNotes {89, 79, 69, 59, 49, 39, 29, 19};

juce::MidiMessage programmerModeMessage (const LaunchpadModel& model, bool programmer);

/** Asks the device which mode (the Pro MK3: which layout) it is in. */
juce::MidiMessage modeReadbackRequest (const LaunchpadModel& model);

/** What a message from the device says of its mode: no answer to the
    readback at all, programmer mode, or another mode or layout. */
enum class ModeReport
{
    notAReport,
    programmer,
    otherMode
};

ModeReport readModeReport (const LaunchpadModel& model, const std::uint8_t* data, int size) noexcept;

/** All 64 pads and the 16 buttons around them set to one colour. */
juce::MidiMessage allPadsColourMessage (const LaunchpadModel& model, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

/** Mode switch, then all pads dark. */
juce::MidiBuffer takeoverSequence (const LaunchpadModel& model);

/** All pads dark, then back to Live mode. */
juce::MidiBuffer releaseSequence (const LaunchpadModel& model);

} // namespace ledra
