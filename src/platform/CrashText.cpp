#include "platform/CrashText.h"

namespace ledra
{

CrashText& CrashText::add (const char* text, size_t length) noexcept
{
    for (size_t i = 0; i < length; ++i)
        add (text[i]);

    return *this;
}

CrashText& CrashText::add (const char* text) noexcept
{
    if (text != nullptr)
        while (*text != 0)
            add (*text++);

    return *this;
}

CrashText& CrashText::add (char c) noexcept
{
    if (used < room)
        buffer[used++] = c;
    else
        dropped = true;

    return *this;
}

CrashText& CrashText::addDigits (std::uint64_t value, unsigned base, int minDigits) noexcept
{
    char digits[24];
    int count = 0;

    do
    {
        digits[count++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && count < (int) sizeof (digits));

    while (count < minDigits && count < (int) sizeof (digits))
        digits[count++] = '0';

    while (count > 0)
        add (digits[--count]);

    return *this;
}

CrashText& CrashText::addDecimal (std::uint64_t value, int minDigits) noexcept
{
    return addDigits (value, 10, minDigits);
}

CrashText& CrashText::addHex (std::uint64_t value, int minDigits) noexcept
{
    return addDigits (value, 16, minDigits);
}

CrashText& CrashText::addTenths (double value) noexcept
{
    // NaN and negative times (a slot caught mid-write) show as zero.
    if (! (value >= 0.0))
        value = 0.0;

    if (value > 1.0e17)
        value = 1.0e17;

    const auto tenths = (std::uint64_t) (value * 10.0 + 0.5);
    return addDecimal (tenths / 10).add ('.').addDecimal (tenths % 10);
}

CrashText& CrashText::addFileName (const char* path) noexcept
{
    if (path == nullptr)
        return *this;

    const char* name = path;

    for (const char* c = path; *c != 0; ++c)
        if (*c == '/' || *c == '\\')
            name = c + 1;

    return add (name);
}

} // namespace ledra
