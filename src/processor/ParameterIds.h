#pragma once

namespace ledra::ParameterIds
{

inline constexpr const char* mode = "mode";
inline constexpr const char* meterStyle = "meterStyle";
inline constexpr const char* monoSum = "monoSum";
inline constexpr const char* orientation = "orientation";
inline constexpr const char* boostDb = "boostDb";
inline constexpr const char* sensitivity = "sensitivity";

} // namespace ledra::ParameterIds

namespace ledra
{

/** Values of the mode parameter. */
enum MeterMode
{
    audioMode = 0,
    dawMode = 1
};

/** Values of the meterStyle parameter. */
enum MeterStyle
{
    leftStyle = 0,
    centerStyle = 1,
    rightStyle = 2,
    wideStyle = 3,
    butterflyStyle = 4
};

} // namespace ledra
