#pragma once

#include "grid/MeterColumn.h"
#include "grid/PeakHold.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace ledra
{

struct LedFrame;

/** Decoded Mackie Control meters and record-arms of the first eight strips,
    and the DAW picture drawn from them. The MIDI input thread writes the
    received fields while the message thread renders, so those are relaxed
    atomics; a picture mixing older and newer strips is fine. A strip's level
    and the time it arrived share one atomic word, so the picture never pairs
    a new level with an old time (that would draw a dip). */
struct McuMeterState
{
    static constexpr int strips = 8;
    static constexpr int maxLevel = 13;
    static constexpr double fallLevelsPerSecond = 120.0;
    static constexpr double silenceLimitMs = 3000.0;
    static constexpr PadCode indicatorCode = 0x1F;

    /** The surface lowers a received level by itself, as the Mackie Control
        does for hosts that send peaks only. Its manual gives "approximately
        300 ms per meter division" and 1.8 s from 100 % (level 12) to 0 %:
        the first division falls 300 ms after the level arrived, the other
        eleven evenly by 1.8 s. That is slower than the fall REAPER assumes
        (70 dB, all 13 levels, in 1.4 s), so the surface never shows less
        than such a host believes; and a host refreshing every 100 ms may be
        200 ms late on a busy machine before its steady level flickers. */
    static constexpr double firstDivisionMs = 300.0;
    static constexpr double divisionMs = (1800.0 - firstDivisionMs) / 11.0;

    // Written by the MIDI input thread.
    std::array<std::atomic<std::uint64_t>, strips> received {}; // see packReading
    std::array<std::atomic<bool>, strips> overload {};
    std::array<std::atomic<bool>, strips> armed {};
    std::atomic<double> lastMessageMs {0.0};

    // Written by the message thread.
    std::array<double, strips> displayLevel {};
    double lastRenderMs = 0.0;
    ChannelColumns drawn {};

    /** Decodes one inbound message: meters and record-arm notes on the
        surface's MIDI channel (1); everything else is ignored. Only the bytes
        present are inspected. */
    void handleMessage (const std::uint8_t* bytes, int numBytes, double nowMs) noexcept;

    /** The level last received for a strip, and when it arrived. */
    int receivedLevel (int strip) const noexcept;
    double receivedAtMs (int strip) const noexcept;

    /** The received level lowered by the surface's own fall since it arrived. */
    int levelNow (int strip, double nowMs) const noexcept;

    /** The DAW meter column of a strip. */
    MeterColumn stripColumn (int strip) const noexcept;

    /** Pads of a strip's meter lit from the bottom (0 while it is armed). */
    int stripLitRows (int strip) const noexcept;

    /** Updates the displayed levels and draws all strips, with their held
        peaks when a hold is given. When no meter data arrived in the last
        3000 ms the meters are blank (nothing held) and the displayed levels
        stay as they were (drawnColumns keeps them, for the window);
        armed strips still show their pad. */
    void renderFrame (LedFrame& frame, int orientation) noexcept;
    void renderFrame (LedFrame& frame, int orientation, double nowMs, PeakHold* hold = nullptr) noexcept;

    /** The strips' columns as last drawn, strip 0 first: the picture the
        window shows. */
    const ChannelColumns& drawnColumns() const noexcept { return drawn; }

    /** Forgets everything received and displayed, for a port closed or
        opened anew. Only while no MIDI thread delivers. */
    void forget() noexcept;

    /** A level (low four bits) and its arrival time in microseconds. */
    static std::uint64_t packReading (int level, double atMs) noexcept;
};

} // namespace ledra
