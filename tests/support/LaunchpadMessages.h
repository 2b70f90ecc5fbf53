#pragma once

#include "grid/PendingMidiMessage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
#include <vector>

namespace testmsg
{

/** A programmer-mode lighting message for one LED in RGB, written out from
    the device's reference: header, command 03, type 03, index, R, G, B. */
inline ledra::PendingMidiMessage onePad (int ledIndex, int red, int green = 0, int blue = 0)
{
    const juce::uint8 bytes[] = {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x03, 0x03, (juce::uint8) ledIndex, (juce::uint8) red, (juce::uint8) green, (juce::uint8) blue, 0xF7};
    ledra::PendingMidiMessage message;
    message.store (bytes, (int) sizeof (bytes));
    return message;
}

/** How many of the messages are byte for byte the wanted one. */
inline int countEqual (const std::vector<juce::MidiMessage>& messages, const juce::MidiMessage& wanted)
{
    int count = 0;

    for (const auto& m : messages)
        if (m.getRawDataSize() == wanted.getRawDataSize() && std::memcmp (m.getRawData(), wanted.getRawData(), (size_t) m.getRawDataSize()) == 0)
            ++count;

    return count;
}

} // namespace testmsg
