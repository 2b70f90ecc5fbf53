#include "platform/StoredText.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <limits>
#include <string_view>

namespace ledra
{

bool isStorableText (const char* data, std::size_t size)
{
    if (data == nullptr)
        return size == 0;

    // The text ends at the first NUL; only NULs may follow it.
    const auto* nul = static_cast<const char*> (std::memchr (data, 0, size));
    const auto textLength = nul != nullptr ? (std::size_t) (nul - data) : size;

    for (auto i = textLength; i < size; ++i)
        if (data[i] != 0)
            return false;

    if (textLength > (std::size_t) std::numeric_limits<int>::max())
        return false;

    if (! juce::CharPointer_UTF8::isValidString (data, (int) textLength))
        return false;

    // Only the declaration may open with "<?", and only at the very start.
    const std::string_view text (data, textLength);
    const auto start = text.find_first_not_of (" \t\r\n");
    auto instruction = text.find ("<?");

    if (instruction != std::string_view::npos && instruction == start)
        instruction = text.find ("<?", instruction + 2);

    return instruction == std::string_view::npos;
}

} // namespace ledra
