#pragma once

#include "grid/LaunchpadProtocol.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace ledra
{

/** One or more RGB lighting messages under construction, F0 and F7
    included, in fixed storage for up to maxEntries entries a message (and
    no more than the model takes): a message is closed and a new one opened
    when one is full. */
template <int maxEntries>
class LightingMessageBuilder
{
public:
    LightingMessageBuilder (juce::MidiBuffer& destination, const LaunchpadModel& modelToAddress) noexcept
        : out (destination),
          header (launchpadSysExHeader (modelToAddress)),
          entriesPerMessage (std::min (modelToAddress.maxSpecsPerMessage, maxEntries)) {}

    void add (int ledIndex, Rgb colour)
    {
        if (entries == 0)
            open();

        bytes[(size_t) length++] = lightingTypeRgb;
        bytes[(size_t) length++] = (std::uint8_t) ledIndex;
        bytes[(size_t) length++] = colour.red;
        bytes[(size_t) length++] = colour.green;
        bytes[(size_t) length++] = colour.blue;

        if (++entries == entriesPerMessage)
            close();
    }

    /** Closes the open message, if it has at least one entry. */
    void finish()
    {
        if (entries > 0)
            close();
    }

    int messagesWritten() const noexcept { return messages; }

private:
    void open() noexcept
    {
        length = 0;
        bytes[(size_t) length++] = 0xF0;

        for (auto b : header)
            bytes[(size_t) length++] = b;

        bytes[(size_t) length++] = lightingCommand;
    }

    void close()
    {
        bytes[(size_t) length++] = 0xF7;
        out.addEvent (bytes.data(), length, 0);
        ++messages;
        entries = 0;
    }

    static constexpr int maxBytes = 1 + 5 + 1 + maxEntries * 5 + 1;

    juce::MidiBuffer& out;
    const std::array<std::uint8_t, 5> header;
    const int entriesPerMessage;
    std::array<std::uint8_t, maxBytes> bytes {};
    int length = 0;
    int entries = 0;
    int messages = 0;
};

} // namespace ledra
