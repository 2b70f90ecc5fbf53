#include "grid/PendingMidiMessage.h"

#include <algorithm>
#include <cstring>

namespace ledra
{

void PendingMidiMessage::store (const void* bytes, int numBytes) noexcept
{
    data.fill (0);
    size = std::clamp (numBytes, 0, capacity);

    if (size > 0 && bytes != nullptr)
        std::memcpy (data.data(), bytes, (size_t) size);
}

PendingMidiMessage PendingMidiMessage::from (const juce::MidiMessage& message) noexcept
{
    PendingMidiMessage pending;
    pending.store (message.getRawData(), message.getRawDataSize());
    return pending;
}

juce::MidiMessage PendingMidiMessage::toMidiMessage() const
{
    if (size <= 0)
        return {};

    return juce::MidiMessage (data.data(), size);
}

} // namespace ledra
