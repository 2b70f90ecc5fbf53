#pragma once

#include <cstdint>

namespace ledra
{

/** One pad's look in one byte: colour index in the high four bits, brightness
    0..15 in the low four. Colour 0 or brightness 0 is dark. */
using PadCode = std::uint8_t;

/** Marks a cell of a sent cache whose shown colour is not certain. */
constexpr PadCode uncertainPad = 0xFF;

constexpr int padColourIndex (PadCode code) noexcept
{
    return code >> 4;
}
constexpr int padBrightness (PadCode code) noexcept
{
    return code & 0x0F;
}
constexpr bool isDarkPad (PadCode code) noexcept
{
    return padColourIndex (code) == 0 || padBrightness (code) == 0;
}

constexpr PadCode makePadCode (int colourIndex, int brightness) noexcept
{
    return (PadCode) (((colourIndex & 0x0F) << 4) | (brightness & 0x0F));
}

/** Pictures are 64 codes, row-major, row 0 at the top. */
constexpr int gridSize = 8;
constexpr int gridCells = gridSize * gridSize;

} // namespace ledra
