#pragma once

#include "grid/MeterColumn.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace ledra
{

/** The "Butterfly" style's memory: the last three meter columns of each
    channel, shown dimmed and moving outwards from the live meters in the
    middle. The audio thread shifts it; the preview reads it without a lock,
    so every code is a relaxed atomic byte. */
struct ButterflyTrail
{
    static constexpr int steps = 3;

    std::array<std::array<std::array<std::atomic<PadCode>, gridSize>, steps>, 2> history {};
    double sampleCounter = 0.0;
    float stepMs = 100.0f;
    float fadeMs = 400.0f;
    float fadeCurve = 2.5f;

    ButterflyTrail() noexcept { reset(); }

    /** Counts audio; true once every stepMs, when the live columns are to be recorded. */
    bool stepDue (double sampleRate, int numSamples) noexcept;

    /** Shifts the history outwards and records both channels' live columns. */
    void record (const ChannelColumns& live) noexcept;

    /** Counts audio and records the live columns every stepMs. */
    void advance (const ChannelColumns& live, double sampleRate, int numSamples) noexcept
    {
        if (stepDue (sampleRate, numSamples))
            record (live);
    }

    void reset() noexcept;

    /** The whole picture: live columns at positions 3 and 4, history outwards. */
    void render (PadCode grid[gridCells], const ChannelColumns& live, int orientation, bool mono) const noexcept;

    /** Brightness factor of history step j (0 the newest). */
    int fadeFactor (int step) const noexcept;

    /** A code of the trail dimmed by a fade factor. */
    static PadCode dim (PadCode code, int factor) noexcept;
};

} // namespace ledra
