#pragma once

#include <cstddef>
#include <cstdint>

namespace ledra
{

/** Text built in storage given to it, for the crash report: nothing but
    stores into that storage (no allocation, no locks, no library calls), so
    it can run inside a signal handler. What does not fit is dropped. */
class CrashText
{
public:
    CrashText (char* storage, size_t capacity) noexcept
        : buffer (storage),
          room (capacity) {}

    CrashText& add (const char* text) noexcept;
    CrashText& add (const char* text, size_t length) noexcept;
    CrashText& add (char c) noexcept;

    /** Decimal, at least minDigits long (leading zeros). */
    CrashText& addDecimal (std::uint64_t value, int minDigits = 1) noexcept;

    /** Lower-case hexadecimal without a prefix, at least minDigits long. */
    CrashText& addHex (std::uint64_t value, int minDigits = 1) noexcept;

    /** A non-negative value with one decimal, rounded: 1044.25 gives "1044.3". */
    CrashText& addTenths (double value) noexcept;

    /** The file name of a path: what follows its last '/' or '\'. */
    CrashText& addFileName (const char* path) noexcept;

    const char* data() const noexcept { return buffer; }
    size_t size() const noexcept { return used; }
    bool truncated() const noexcept { return dropped; }

    /** Drops what was added after the text had this size. */
    void cutTo (size_t size) noexcept
    {
        if (size < used)
            used = size;

        dropped = false;
    }

private:
    CrashText& addDigits (std::uint64_t value, unsigned base, int minDigits) noexcept;

    char* buffer;
    size_t room;
    size_t used = 0;
    bool dropped = false;
};

} // namespace ledra
