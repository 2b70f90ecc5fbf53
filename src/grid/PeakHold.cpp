#include "grid/PeakHold.h"

#include <cstddef>

namespace ledra
{

void PeakHold::follow (int column, int litRows, double nowMs) noexcept
{
    if (column < 0 || column >= maxInputs)
        return;

    auto& c = columns[(std::size_t) column];

    if (litRows >= c.held)
    {
        c.held = litRows; // a new peak, or the level back at it: held again from scratch
        c.fellAtMs = -1.0;
        return;
    }

    if (c.fellAtMs < 0.0 || nowMs < c.fellAtMs)
        c.fellAtMs = nowMs;

    if (nowMs - c.fellAtMs >= holdMs)
    {
        c.held = litRows;
        c.fellAtMs = -1.0;
    }
}

int PeakHold::heldRows (int column) const noexcept
{
    return column >= 0 && column < maxInputs ? columns[(std::size_t) column].held : 0;
}

void PeakHold::light (MeterColumn& codes, int held) noexcept
{
    if (held <= 0 || held > gridSize)
        return;

    const auto index = (std::size_t) (gridSize - held);

    if (codes[index] == 0)
        codes[index] = meterRowColours[index];
}

void PeakHold::reset() noexcept
{
    columns = {};
}

} // namespace ledra
