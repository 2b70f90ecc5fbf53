#include "grid/ButtonMap.h"

#include "grid/MeterColumn.h"

namespace ledra
{

int padIndexOf (int position, int item, int orientation) noexcept
{
    // Where the column's one item lands, by the one rotation every picture uses.
    PadCode column[gridSize] {};
    PadCode grid[gridCells] {};
    column[item & 7] = 1;
    placeColumn (grid, column, position, orientation);

    for (int cell = 0; cell < gridCells; ++cell)
        if (grid[cell] != 0)
            return 81 + cell % gridSize - 10 * (cell / gridSize);

    return 0;
}

ButtonPress buttonAction (int ledIndex, bool dawMode, int orientation) noexcept
{
    if (ledIndex == buttons::modeSwitch)
        return {ButtonAction::switchMode};

    if (! dawMode)
    {
        switch (ledIndex)
        {
            case buttons::up:
                return {ButtonAction::previousOrientation};
            case buttons::down:
                return {ButtonAction::nextOrientation};
            case buttons::left:
                return {ButtonAction::previousStyle};
            case buttons::right:
                return {ButtonAction::nextStyle};
            default:
                return {};
        }
    }

    switch (ledIndex)
    {
        case buttons::up:
            return {ButtonAction::channelLeft};
        case buttons::down:
            return {ButtonAction::channelRight};
        case buttons::left:
            return {ButtonAction::bankLeft};
        case buttons::right:
            return {ButtonAction::bankRight};
        default:
            break;
    }

    // A strip's arm shows at the foot of its column, its clip at the top.
    for (int strip = 0; strip < gridSize; ++strip)
    {
        if (ledIndex == padIndexOf (strip, gridSize - 1, orientation))
            return {ButtonAction::recordReady, strip};

        if (ledIndex == padIndexOf (strip, 0, orientation))
            return {ButtonAction::clearClip, strip};
    }

    return {};
}

} // namespace ledra
