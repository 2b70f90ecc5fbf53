#include "platform/MidiRing.h"

#include <algorithm>
#include <vector>

namespace ledra
{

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

void MidiRing::copyTo (Copy& copy) const noexcept
{
    copy.total = total.load();

    for (std::uint32_t i = 0; i < size; ++i)
    {
        const auto& entry = entries[i];
        auto& kept = copy.entries[i];
        kept.time = entry.time.load (std::memory_order_relaxed);
        kept.length = std::clamp (entry.length.load (std::memory_order_relaxed), 0, 3);

        for (int b = 0; b < 3; ++b)
            kept.bytes[b] = entry.bytes[b].load (std::memory_order_relaxed);
    }
}

void MidiRing::describe (const Copy& copy, CrashText& text, const char* lineEnd) noexcept
{
    if (copy.total == 0)
    {
        text.add ("MIDI ring: (no inbound messages)").add (lineEnd);
        return;
    }

    const auto recorded = (std::uint32_t) copy.total;
    const std::uint32_t count = recorded < size ? recorded : size;

    text.add ("MIDI ring (last ").addDecimal (count).add (" of ").addDecimal (recorded).add (" inbound):").add (lineEnd);

    for (std::uint32_t k = count; k >= 1; --k)
    {
        const auto& entry = copy.entries[(recorded - k) % size];
        text.addTenths (entry.time).add ("  ");

        for (int i = 0; i < entry.length; ++i)
            text.add (i > 0 ? " " : "").addHex (entry.bytes[i], 2);

        text.add (lineEnd);
    }
}

juce::String MidiRing::describe() const
{
    auto copy = std::make_unique<Copy>();
    copyTo (*copy);
    std::vector<char> storage (64 + (size_t) size * 32);
    CrashText text (storage.data(), storage.size());
    describe (*copy, text, "\n");
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

void recordInboundMidi (const juce::MidiMessage& message) noexcept
{
    inboundRing.record (message);
}

juce::String describeMidiRing()
{
    return inboundRing.describe();
}

void copyMidiRing (MidiRing::Copy& copy) noexcept
{
    inboundRing.copyTo (copy);
}

} // namespace ledra
