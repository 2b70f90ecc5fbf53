#pragma once

#include "grid/PadCode.h"

#include <array>

namespace ledra
{

/** Eight pad codes of one meter, index 0 the top (loudest), 7 the bottom. */
using MeterColumn = std::array<PadCode, gridSize>;

/** Inputs the audio meter shows at most: one column each. */
constexpr int maxInputs = gridSize;

/** The live columns of the inputs, 0 the first; the two-channel styles use
    the first two. */
using ChannelColumns = std::array<MeterColumn, maxInputs>;

/** Row colours of both meter kinds: red at the top down to green. */
constexpr MeterColumn meterRowColours {0x1F, 0x2F, 0x3F, 0x4F, 0x5F, 0x6F, 0x7F, 0x7F};

/** The ways the device can be turned, as stored in the orientation parameter. */
enum Orientation
{
    bottomToTop = 0,
    topToBottom = 1,
    leftToRight = 2,
    rightToLeft = 3
};

/** Writes a column into a picture at a position 0..7, rotated for the orientation;
    writes nothing for an orientation outside 0..3. */
void placeColumn (PadCode grid[gridCells], const PadCode column[gridSize], int position, int orientation) noexcept;

/** Number of dark pads at the top of an audio column for a fill fraction. */
int unlitRows (float fraction) noexcept;

} // namespace ledra
