#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "platform/CrashText.h"

#include <atomic>
#include <cstdint>

namespace ledra
{

/** One recorded inbound message: when it arrived and its first bytes. The
    fields are relaxed atomics because the crash report reads them while the
    MIDI thread may be writing; a slot caught mid-write may mix two messages. */
struct MidiRingEntry
{
    std::atomic<double> time;
    std::atomic<std::uint8_t> bytes[3];
    std::atomic<std::int32_t> length;
};

/** The last 256 inbound messages. Recording takes no lock and never allocates. */
class MidiRing
{
public:
    static constexpr std::uint32_t size = 256;

    /** A plain copy of the ring, taken first by the crash report so the text
        is made from one moment's messages. */
    struct Copy
    {
        struct Entry
        {
            double time;
            std::uint8_t bytes[3];
            std::int32_t length;
        };

        Entry entries[size];
        std::int32_t total;
    };

    void record (const juce::MidiMessage& message) noexcept;
    void record (const std::uint8_t* data, int numBytes, double timeMs) noexcept;

    /** Copies the ring without a lock or an allocation (signal handlers too). */
    void copyTo (Copy& copy) const noexcept;

    /** A copy as text, oldest message first, each line ended by lineEnd:
        "MIDI ring (last N of M inbound):", then "time  bytes" lines. Safe in
        a signal handler. */
    static void describe (const Copy& copy, CrashText& text, const char* lineEnd) noexcept;

    juce::String describe() const;

private:
    MidiRingEntry entries[size] {};
    std::atomic<std::int32_t> total {0};
};

/** Stores an inbound MCU-port message in the process-wide ring. */
void recordInboundMidi (const juce::MidiMessage& message) noexcept;

/** The process-wide ring as text, oldest of the recorded messages first. */
juce::String describeMidiRing();

/** Copies the process-wide ring (see MidiRing::copyTo). */
void copyMidiRing (MidiRing::Copy& copy) noexcept;

} // namespace ledra
