#pragma once

#include <cstdint>

namespace ledra
{

/** What travels with a message through the JACK layer's rings besides its
    bytes: the slot (one of this client's ports) it belongs to, and that
    slot's generation when it was queued. A slot's generation grows whenever
    its connection changes hands or its server goes, so what waits for a
    port since closed or moved on is dropped, never delivered to the next. */
struct JackMessageTag
{
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;

    /** Slots take the low bits of the packed tag, generations the rest. */
    static constexpr std::uint32_t slotBits = 4;
    static constexpr std::uint32_t slotMask = (1u << slotBits) - 1;

    std::uint32_t packed() const noexcept { return (slot & slotMask) | (generation << slotBits); }

    static JackMessageTag unpack (std::uint32_t packed) noexcept { return {packed & slotMask, packed >> slotBits}; }

    /** True when the message is for this slot as it is now. */
    bool isCurrent (std::uint32_t slotIndex, std::uint32_t slotGeneration) const noexcept
    {
        // The packed form keeps only the generation's low bits.
        return slot == slotIndex && generation == ((slotGeneration << slotBits) >> slotBits);
    }
};

} // namespace ledra
