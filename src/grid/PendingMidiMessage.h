#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace ledra
{

/** One outgoing MIDI message in fixed storage, so queues of them can be
    filled on the audio thread without touching the heap. */
struct PendingMidiMessage
{
    static constexpr int capacity = 512;

    std::array<std::uint8_t, capacity> data {};
    std::int32_t size = 0;

    /** Zero-fills the data, then copies at most 512 bytes. */
    void store (const void* bytes, int numBytes) noexcept;

    static PendingMidiMessage from (const juce::MidiMessage& message) noexcept;

    juce::MidiMessage toMidiMessage() const;
};

} // namespace ledra
