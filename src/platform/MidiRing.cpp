#include "platform/MidiRing.h"

#include "platform/StackTrace.h"

#include <algorithm>

namespace
{
// Zero-initialised static storage: works from the first inbound message
// and is still readable from a crashing thread.
MidiRing inboundRing;
} // namespace

void MidiRing::record (const juce::MidiMessage& message) noexcept
{
    record (message.getRawData(), message.getRawDataSize(), juce::Time::getMillisecondCounterHiRes());
}

void MidiRing::record (const std::uint8_t* data, int numBytes, double timeMs) noexcept
{
    const auto previous = (std::uint32_t) total.fetch_add (1);
    auto& entry = entries[previous % size];

    entry.time.store (timeMs, std::memory_order_relaxed);

    const int length = data != nullptr ? std::clamp (numBytes, 0, 3) : 0;
    entry.length.store (length, std::memory_order_relaxed);

    for (int i = 0; i < length; ++i)
        entry.bytes[i].store (data[i], std::memory_order_relaxed);
}

juce::String MidiRing::describe() const
{
    const auto recorded = total.load();

    if (recorded == 0)
        return "MIDI ring: (no inbound messages)\n";

    const auto unsignedTotal = (std::uint32_t) recorded;
    const std::uint32_t count = unsignedTotal < size ? unsignedTotal : size;

    juce::String text;
    text << "MIDI ring (last " << (int) count << " of " << recorded << " inbound):\n";

    for (std::uint32_t k = count; k >= 1; --k)
    {
        const auto& entry = entries[(unsignedTotal - k) % size];
        const int length = std::clamp (entry.length.load (std::memory_order_relaxed), 0, 3);

        juce::StringArray hex;

        for (int i = 0; i < length; ++i)
            hex.add (juce::String::toHexString ((int) entry.bytes[i].load (std::memory_order_relaxed)).paddedLeft ('0', 2));

        text << juce::String (entry.time.load (std::memory_order_relaxed), 1) << "  " << hex.joinIntoString (" ") << "\n";
    }

    return text;
}

void recordInboundMidi (const juce::MidiMessage& message) noexcept
{
    inboundRing.record (message);
}

juce::String describeMidiRing()
{
    return inboundRing.describe();
}

void onFatalCrash (void* platformExceptionInfo)
{
    const auto ring = describeMidiRing();
    const auto trace = describeCrashStack (platformExceptionInfo);
    juce::Logger::writeToLog ("*** FATAL CRASH ***\n" + trace + "\n" + ring);
}
