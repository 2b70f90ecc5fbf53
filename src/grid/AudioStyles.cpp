#include "grid/AudioStyles.h"

#include <algorithm>

namespace ledra
{

void drawAudioStyle (PadCode grid[gridCells],
                     int style,
                     const ChannelColumns& live,
                     const ButterflyTrail& trail,
                     int channelCount,
                     bool mono,
                     int orientation) noexcept
{
    if (style == butterflyStyle)
    {
        trail.render (grid, live, orientation, mono);
        return;
    }

    std::fill (grid, grid + gridCells, (PadCode) 0);

    for (int position = 0; position < gridSize; ++position)
    {
        const int channel = styleChannelAt (style, position);

        if (channel >= 0 && channel < channelCount)
            placeColumn (grid, live[(size_t) channel].data(), position, orientation);
    }
}

} // namespace ledra
