#include "grid/MeterColumn.h"

#include <algorithm>
#include <cmath>

namespace ledra
{

void placeColumn (PadCode grid[gridCells], const PadCode column[gridSize], int position, int orientation) noexcept
{
    if (position < 0 || position >= gridSize)
        return;

    for (int i = 0; i < gridSize; ++i)
    {
        int row = 0, col = 0;

        switch (orientation)
        {
            case bottomToTop:
                row = i;
                col = position;
                break;
            case topToBottom:
                row = 7 - i;
                col = 7 - position;
                break;
            case leftToRight:
                row = position;
                col = 7 - i;
                break;
            case rightToLeft:
                row = 7 - position;
                col = i;
                break;
            default:
                return;
        }

        grid[row * gridSize + col] = column[i];
    }
}

int unlitRows (float fraction) noexcept
{
    if (! (fraction > 0.0f))
        return gridSize;

    const auto lit = (int) std::ceil (8.0f * std::min (fraction, 1.0f));
    return std::clamp (gridSize - lit, 0, 7);
}

} // namespace ledra
