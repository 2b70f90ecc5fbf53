#include "midi/MessageRing.h"

#include <algorithm>
#include <cstring>

namespace ledra
{

namespace
{
    constexpr std::uint64_t headerBytes = 8;

    size_t powerOfTwoAtLeast (size_t n)
    {
        size_t size = 64;

        while (size < n)
            size <<= 1;

        return size;
    }
} // namespace

MessageRing::MessageRing (size_t capacityBytes)
    : storage (powerOfTwoAtLeast (capacityBytes)),
      mask (storage.size() - 1) {}

void MessageRing::copyIn (std::uint64_t at, const void* data, size_t size) noexcept
{
    const auto start = (size_t) (at & mask);
    const auto first = std::min (size, storage.size() - start);
    std::memcpy (storage.data() + start, data, first);
    std::memcpy (storage.data(), static_cast<const std::uint8_t*> (data) + first, size - first);
}

void MessageRing::copyOut (std::uint64_t at, void* data, size_t size) const noexcept
{
    const auto start = (size_t) (at & mask);
    const auto first = std::min (size, storage.size() - start);
    std::memcpy (data, storage.data() + start, first);
    std::memcpy (static_cast<std::uint8_t*> (data) + first, storage.data(), size - first);
}

bool MessageRing::push (std::uint32_t tag, const std::uint8_t* data, std::uint32_t size) noexcept
{
    const auto write = writePosition.load (std::memory_order_relaxed);
    const auto read = readPosition.load (std::memory_order_acquire);

    if (size == 0 || write - read + headerBytes + size > storage.size())
        return false;

    const std::uint32_t header[2] {size, tag};
    copyIn (write, header, sizeof (header));
    copyIn (write + headerBytes, data, size);
    writePosition.store (write + headerBytes + size, std::memory_order_release);
    return true;
}

std::uint32_t MessageRing::peek (std::uint32_t& tag, std::uint8_t* out, std::uint32_t maxSize) const noexcept
{
    const auto read = readPosition.load (std::memory_order_relaxed);

    if (writePosition.load (std::memory_order_acquire) == read)
        return 0;

    std::uint32_t header[2];
    copyOut (read, header, sizeof (header));
    tag = header[1];
    copyOut (read + headerBytes, out, std::min (header[0], maxSize));
    return header[0];
}

void MessageRing::drop() noexcept
{
    const auto read = readPosition.load (std::memory_order_relaxed);

    if (writePosition.load (std::memory_order_acquire) == read)
        return;

    std::uint32_t size = 0;
    copyOut (read, &size, sizeof (size));
    readPosition.store (read + headerBytes + size, std::memory_order_release);
}

bool MessageRing::isEmpty() const noexcept
{
    return writePosition.load (std::memory_order_acquire) == readPosition.load (std::memory_order_acquire);
}

} // namespace ledra
