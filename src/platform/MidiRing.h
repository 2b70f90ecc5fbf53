#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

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

    void record (const juce::MidiMessage& message) noexcept;
    void record (const std::uint8_t* data, int numBytes, double timeMs) noexcept;

    juce::String describe() const;

private:
    MidiRingEntry entries[size] {};
    std::atomic<std::int32_t> total {0};
};

/** Stores an inbound MCU-port message in the process-wide ring. */
void recordInboundMidi (const juce::MidiMessage& message) noexcept;

/** The process-wide ring as text, oldest of the recorded messages first. */
juce::String describeMidiRing();

/** The crash handler: writes a stack trace (see StackTrace.h) and the ring
    into the log. */
void onFatalCrash (void* platformExceptionInfo);
