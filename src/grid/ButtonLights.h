#pragma once

#include "grid/LaunchpadModel.h"
#include "grid/PadCode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <bitset>

namespace ledra
{

/** The lights of the buttons around the grid (the top row and the right
    column) that do something: the four arrows and the mode switch, dim,
    and bright while held. Like a picture it keeps what the device is
    believed to show, and sends only what changed. */
struct ButtonLights
{
    /** LED indices: the top row left to right, then the right column top to bottom. */
    static constexpr std::array<int, 16> ledIndices {91, 92, 93, 94, 95, 96, 97, 98, 89, 79, 69, 59, 49, 39, 29, 19};

    std::array<PadCode, 16> lights {};
    std::array<PadCode, 16> sent {};

    ButtonLights() noexcept { invalidate(); }

    /** What the buttons show in a mode, with these held down. */
    void show (const std::bitset<128>& held, bool dawMode) noexcept;

    /** The device's lights are not known (a takeover blanked them). */
    void invalidate() noexcept { sent.fill (uncertainPad); }

    /** Appends the messages for the lights that changed; how many it appended. */
    int renderChanges (juce::MidiBuffer& out, const LaunchpadModel& model);
};

} // namespace ledra
