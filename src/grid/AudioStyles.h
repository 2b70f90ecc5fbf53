#pragma once

#include "grid/ButterflyTrail.h"
#include "grid/MeterColumn.h"

#include <array>

namespace ledra
{

/** Values of the meterStyle parameter. */
enum MeterStyle
{
    leftStyle = 0,
    centerStyle = 1,
    rightStyle = 2,
    wideStyle = 3,
    butterflyStyle = 4,
    channelsStyle = 5
};

/** The styles' names, in the order of their values: the parameter's choices
    and the window's style list. */
constexpr std::array<const char*, 6> meterStyleNames {"Left", "Center", "Right", "Wide", "Butterfly", "Channels"};

/** The channel a bar style shows at a column position 0..7, or -1 where it
    shows none: the first two inputs, or for "Channels" one input per
    column. The butterfly has no fixed columns: -1 throughout. */
constexpr int styleChannelAt (int style, int position) noexcept
{
    switch (style)
    {
        case leftStyle:
            return position == 0 || position == 1 ? position : -1;
        case centerStyle:
            return position == 3 || position == 4 ? position - 3 : -1;
        case rightStyle:
            return position == 6 || position == 7 ? position - 6 : -1;
        case wideStyle:
            return position >= 0 && position < 8 ? position / 4 : -1;
        case channelsStyle:
            return position >= 0 && position < maxInputs ? position : -1;
        default:
            return -1;
    }
}

/** The one drawing of an audio style, for the Launchpad and the window's
    preview alike: the live columns of the channels that arrive (a channel
    that does not stays dark) and the butterfly's trail, turned for the
    orientation. Writes every pad of the grid. mono shows the first channel
    on both sides of the butterfly. */
void drawAudioStyle (PadCode grid[gridCells],
                     int style,
                     const ChannelColumns& live,
                     const ButterflyTrail& trail,
                     int channelCount,
                     bool mono,
                     int orientation) noexcept;

} // namespace ledra
