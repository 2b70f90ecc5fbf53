#pragma once

#include "grid/LaunchpadModel.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ledra
{

/** MIDI's universal device inquiry, to every device on the port. */
inline constexpr std::array<std::uint8_t, 6> deviceInquiry {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

/** What a message says as an answer to the device inquiry:
    F0 7E <device> 06 02 <maker 00 20 29> <family lo> <family hi> 00 00 <4 version digits> F7. */
struct InquiryReply
{
    enum class Kind
    {
        notAReply,     // not an inquiry answer at all (or cut short, or too long)
        otherMaker,    // an answer from a device by another maker
        unknownFamily, // Novation's, but no model of the table
        bootloader,    // a model of the table running its bootloader
        launchpad      // a model of the table, ready
    };

    Kind kind = Kind::notAReply;
    int modelIndex = -1; // for bootloader and launchpad
    std::array<std::uint8_t, 4> version {};
};

InquiryReply readInquiryReply (const std::uint8_t* data, int size) noexcept;

} // namespace ledra
