/*
 * Gives the string ids of the meter's parameters and the integer values of the mode one, so that
 * code naming a parameter or mode shares a single spelling.
 */
#pragma once

#include "grid/AudioStyles.h"

namespace ledra::ParameterIds
{

inline constexpr const char* mode = "mode";
inline constexpr const char* meterStyle = "meterStyle";
inline constexpr const char* monoSum = "monoSum";
inline constexpr const char* orientation = "orientation";
inline constexpr const char* boostDb = "boostDb";
inline constexpr const char* sensitivity = "sensitivity";
inline constexpr const char* peakHold = "peakHold";

} // namespace ledra::ParameterIds

namespace ledra
{

/** Values of the mode parameter. */
enum MeterMode
{
    audioMode = 0,
    dawMode = 1
};

} // namespace ledra
