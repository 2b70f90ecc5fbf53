#pragma once

#include "grid/LaunchpadModel.h"
#include "grid/PadCode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace ledra
{

/** A target picture for the Launchpad, a cache of what the device is believed
    to show, and a frame-rate gate. renderChanges turns the difference into
    lighting messages; the message is built in fixed storage, so a frame costs
    no heap allocation once the destination buffer has room. */
struct LedFrame
{
    /** A frame's message carries at most one entry per pad of the frame,
        and no more than its model takes in one message. */
    static constexpr int maxEntriesPerMessage = gridCells;

    float framesPerSecond = 30.0f;
    bool rateLimited = true;
    std::array<PadCode, gridCells> pads {};
    std::array<PadCode, gridCells> sent {};
    double sampleCounter = 0.0;
    double samplesPerFrame = 0.0;

    LedFrame() noexcept { reset(); }

    void reset() noexcept;
    void clear() noexcept;
    void invalidate() noexcept;

    void setPad (int row, int column, PadCode code) noexcept;

    /** Sets the pad with this programmer-mode LED index; button indices are ignored. */
    void setPadByNote (std::uint8_t index, PadCode code) noexcept;

    /** At most one frame per call, framesPerSecond frames per second of
        audio; at most one frame period of surplus is kept. */
    bool admitFrame (double sampleRate, int numSamples) noexcept;

    /** Appends the messages to this model for all changed pads and returns
        how many it appended. */
    int renderChanges (juce::MidiBuffer& out, const LaunchpadModel& model);
};

} // namespace ledra
