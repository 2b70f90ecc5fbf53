#pragma once

#include <cstddef>

namespace ledra
{

/** True when stored bytes are text JUCE's XML reader can take safely: valid
    UTF-8 with no NUL inside, and no processing instruction ("<?") but the
    leading declaration. The reader reads past the end of invalid UTF-8, and
    loops for ever on text that follows a processing instruction inside an
    element. Trailing NULs (the stored processor state ends with one) are
    allowed. Files the program writes always pass. */
bool isStorableText (const char* data, std::size_t size);

} // namespace ledra
