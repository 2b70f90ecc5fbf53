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

/** The channel (0 or 1) a bar style shows at a column position 0..7, or -1
    where it shows none. The butterfly has no fixed columns: -1 throughout. */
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
        default:
            return -1;
    }
}

} // namespace ledra
