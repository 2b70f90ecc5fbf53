#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ledra
{

/** A queue of short messages for one writer thread and one reader thread,
    in storage allocated once: neither side ever waits or allocates, so a
    real-time thread (JACK's process callback) can be either side. Each
    message carries a tag the two sides agree on. */
class MessageRing
{
public:
    /** Capacity in bytes, rounded up to a power of two; each message takes
        its size plus 8 bytes. */
    explicit MessageRing (size_t capacityBytes);

    /** Writer: false, and nothing written, when the message does not fit now. */
    bool push (std::uint32_t tag, const std::uint8_t* data, std::uint32_t size) noexcept;

    /** Reader: copies the oldest message's bytes (at most maxSize of them)
        and returns its full size; 0 when the ring is empty. The message
        stays until drop(). */
    std::uint32_t peek (std::uint32_t& tag, std::uint8_t* out, std::uint32_t maxSize) const noexcept;

    /** Reader: removes the oldest message. */
    void drop() noexcept;

    bool isEmpty() const noexcept;

private:
    void copyIn (std::uint64_t at, const void* data, size_t size) noexcept;
    void copyOut (std::uint64_t at, void* data, size_t size) const noexcept;

    std::vector<std::uint8_t> storage;
    std::uint64_t mask;
    std::atomic<std::uint64_t> writePosition {0}; // total bytes ever written
    std::atomic<std::uint64_t> readPosition {0};  // total bytes ever read
};

} // namespace ledra
