#pragma once

#include "grid/MeterColumn.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace ledra
{

struct LedFrame;

/** Decoded Mackie Control meters and record-arms of the first eight strips,
    and the DAW picture drawn from them. The MIDI input thread writes the
    received fields while the message thread renders, so those are relaxed
    atomics; a picture mixing older and newer strips is fine. */
struct McuMeterState
{
    static constexpr int strips = 8;
    static constexpr int maxLevel = 13;
    static constexpr double fallLevelsPerSecond = 120.0;
    static constexpr double silenceLimitMs = 3000.0;
    static constexpr PadCode indicatorCode = 0x1F;

    // Written by the MIDI input thread.
    std::array<std::atomic<std::uint8_t>, strips> level {};
    std::array<std::atomic<bool>, strips> overload {};
    std::array<std::atomic<bool>, strips> armed {};
    std::atomic<double> lastMessageMs {0.0};

    // Written by the message thread.
    std::array<double, strips> displayLevel {};
    double lastRenderMs = 0.0;

    /** Decodes one inbound message (channel meter, record-arm LED); everything
        else is ignored. Only the bytes present are inspected. */
    void handleMessage (const std::uint8_t* bytes, int numBytes, double nowMs) noexcept;

    /** The DAW meter column of a strip. */
    MeterColumn stripColumn (int strip) const noexcept;

    /** Updates the displayed levels and draws all strips, or blanks the frame
        when no meter data arrived in the last 3000 ms. */
    void renderFrame (LedFrame& frame, int orientation) noexcept;
    void renderFrame (LedFrame& frame, int orientation, double nowMs) noexcept;
};

} // namespace ledra
