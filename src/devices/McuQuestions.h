#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace ledra::mcu
{

/** The questions Mackie Control hosts ask the surface, and the surface's
    answers; a new host question is a row of the table below. */

/** The host's device query for a Mackie Control (device 14), Ardour's Universal Pro profile. */
inline constexpr std::uint8_t deviceQuery[] {0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7};

/** F0, the Mackie Control header, "host connection query", serial "LEDRA01", challenge, F7. */
inline constexpr std::uint8_t queryAnswer[] {0xF0, 0x00, 0x00, 0x66, 0x14, 0x01,
                                             0x4C, 0x45, 0x44, 0x52, 0x41, 0x30, 0x31,
                                             0x01, 0x02, 0x03, 0x04, 0xF7};

/** Live's version request. */
inline constexpr std::uint8_t versionRequest[] {0xF0, 0x00, 0x00, 0x66, 0x14, 0x13, 0x00, 0xF7};

/** Live reads a 12-byte reply and takes a second version character above '2'
    for a unit that wants its meters switched on by hand: "V1.02" keeps them on. */
inline constexpr std::uint8_t versionAnswer[] {0xF0, 0x00, 0x00, 0x66, 0x14, 0x14,
                                               0x56, 0x31, 0x2E, 0x30, 0x32, 0xF7};

/** Cakewalk's serial number request. */
inline constexpr std::uint8_t serialRequest[] {0xF0, 0x00, 0x00, 0x66, 0x14, 0x1A, 0x00, 0xF7};

/** The serial of the query answer. Cakewalk keeps byte 4 (14, the Mackie
    Control) as the device type of everything it sends afterwards. */
inline constexpr std::uint8_t serialAnswer[] {0xF0, 0x00, 0x00, 0x66, 0x14, 0x1B,
                                              0x4C, 0x45, 0x44, 0x52, 0x41, 0x30, 0x31, 0xF7};

struct Question
{
    const std::uint8_t* request;
    std::size_t requestSize;
    const std::uint8_t* answer;
    std::size_t answerSize;
    const char* answeredLine; // logged at the first answer after the port opens
    const char* one;          // "device query", for the count at the close
    const char* many;
};

inline constexpr Question questions[] {
    {deviceQuery, std::size (deviceQuery), queryAnswer, std::size (queryAnswer),
     "MCU handshake answered", "device query", "device queries"},
    {versionRequest, std::size (versionRequest), versionAnswer, std::size (versionAnswer),
     "MCU version request answered", "version request", "version requests"},
    {serialRequest, std::size (serialRequest), serialAnswer, std::size (serialAnswer),
     "MCU serial number request answered", "serial number request", "serial number requests"},
};

inline constexpr std::size_t questionCount = std::size (questions);

} // namespace ledra::mcu
