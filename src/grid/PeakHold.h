#pragma once

#include "grid/MeterColumn.h"

#include <array>

namespace ledra
{

/** The highest pad each meter column reached, kept lit for a while after
    the level fell below it, then falling with the meter. Times are in
    milliseconds of whatever clock the caller keeps (the audio's own
    samples, or the engine's clock). One thread only. */
struct PeakHold
{
    static constexpr double holdMs = 1500.0;

    /** Follows a column's height (pads lit from the bottom, 0..8). */
    void follow (int column, int litRows, double nowMs) noexcept;

    /** The held height of a column: at least the height it last followed. */
    int heldRows (int column) const noexcept;

    /** Lights the held pad of a column in its row's colour, where it is dark. */
    void apply (int column, MeterColumn& codes) const noexcept { light (codes, heldRows (column)); }

    /** Lights the pad at a held height (0..8) in its row's colour, where it is dark. */
    static void light (MeterColumn& codes, int heldRows) noexcept;

    void reset() noexcept;

    /** Follows the musician's switch: turned on or off, nothing is held
        from before. True while it is on. */
    bool follow (bool switchedOn) noexcept
    {
        if (switchedOn != on)
            reset();

        on = switchedOn;
        return on;
    }

private:
    struct Column
    {
        int held = 0;
        double fellAtMs = -1.0; // when the level fell below held; -1 while it has not
    };

    std::array<Column, maxInputs> columns {};
    bool on = false;
};

} // namespace ledra
