#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ledra
{

/** What differs between the Launchpads Ledra drives, from each model's
    programmer's reference: the one place that knows model bytes. The
    programmer-mode protocol is otherwise the same (layout select 0E, RGB
    lighting 03, LED indices 11..99 for the 9x9 area all three share). */
struct LaunchpadModel
{
    const char* name;        // "Launchpad X"
    const char* portStem;    // how the device names its ports: "LPX" in "LPX MIDI"
    std::uint8_t modelByte;  // after Novation's F0 00 20 29 02
    std::uint8_t familyLow;  // the device inquiry's answer: family code,
    std::uint8_t familyHigh; // ... 01 as an application, 11 in the bootloader
    int lightingPort;        // 0-based USB MIDI port that takes programmer mode and lighting
    int maxSpecsPerMessage;  // colour specs one lighting message may carry
    // How the device says which mode it is in: the command sent with no
    // value is answered with the command and its value; the value that
    // means programmer mode.
    std::uint8_t modeReadback;    // the Mini MK3's and X's mode switch 0E; the Pro MK3's layout 00
    std::uint8_t programmerValue; // 01 for the mode switch; layout 11 on the Pro MK3
};

inline constexpr std::array<LaunchpadModel, 3> launchpadModels {{
    {"Launchpad Mini MK3", "LPMiniMK3", 0x0D, 0x13, 0x01, 1, 81, 0x0E, 0x01},
    {"Launchpad X", "LPX", 0x0C, 0x03, 0x01, 1, 81, 0x0E, 0x01},
    {"Launchpad Pro MK3", "LPProMK3", 0x0E, 0x23, 0x01, 0, 106, 0x00, 0x11},
}};

/** A device of no known model is sent the Mini MK3's bytes, as Ledra always
    did: the musician chose it. */
inline constexpr int fallbackModelIndex = 0;

/** The family's second byte when the device answers from its bootloader
    (updating its firmware): not a device to take over. */
inline constexpr std::uint8_t bootloaderFamilyHigh = 0x11;

/** A row of the table by index; the fallback for an index out of range. */
constexpr const LaunchpadModel& launchpadModel (int index) noexcept
{
    return index >= 0 && index < (int) launchpadModels.size() ? launchpadModels[(size_t) index] : launchpadModels[(size_t) fallbackModelIndex];
}

} // namespace ledra
