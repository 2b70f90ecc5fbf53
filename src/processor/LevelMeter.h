#pragma once

#include "grid/MeterColumn.h"

#include <array>
#include <atomic>

namespace ledra
{

struct LedFrame;

/** The audio meter's state. The audio thread writes it; the editor's preview
    reads it from the message thread, hence the atomics. */
struct LevelMeter
{
    struct Channel
    {
        std::atomic<float> level {0.0f}; // published level, linear amplitude
        float envelope = 0.0f;           // the follower's working value (audio thread only)
    };

    static constexpr float silenceDb = -100.0f;
    static constexpr float releaseMs = 300.0f;
    static constexpr float fastReleaseMs = 80.0f;

    std::array<Channel, maxInputs> channels;
    std::atomic<float> floorDb {-23.0f};
    std::atomic<float> topDb {12.0f};
    std::atomic<float> releaseCoeff {coefficient (44100.0, releaseMs)};
    std::atomic<double> sampleRate {44100.0};
    std::atomic<int> orientation {0};

    /** Per-sample fall coefficient: the level falls by a factor e in timeMs. */
    static float coefficient (double fs, float timeMs) noexcept;

    /** Stores the rate and switches to the fast release until the style next changes. */
    void setSampleRate (double fs) noexcept;

    /** Pads lit from the bottom of a channel's column, 0..8; 0 for a channel
        that is not metered. */
    int litRows (int channel) const noexcept;

    /** The audio meter column of a channel; dark for a channel not metered. */
    MeterColumn column (int channel) const noexcept;

    /** Every channel's column. */
    ChannelColumns columns() const noexcept;

    /** Draws column(channel) at a position of the frame, in the meter's orientation. */
    void putColumn (LedFrame& frame, int channel, int position) const noexcept;
};

} // namespace ledra
