#include "ui/Resources.h"

#include "LedraBinaryData.h"

#include <cstring>

namespace ledra
{

Resource findResource (const char* name)
{
    if (name == nullptr)
        return {};

    // The generated lookup matches on a hash of the name alone; checking the
    // list of names first keeps a colliding unknown name from finding bytes.
    for (int i = 0; i < LedraBinaryData::namedResourceListSize; ++i)
    {
        if (std::strcmp (LedraBinaryData::namedResourceList[i], name) != 0)
            continue;

        int size = 0;
        const auto* data = LedraBinaryData::getNamedResource (name, size);

        if (data == nullptr || size <= 0)
            return {};

        return {data, static_cast<size_t> (size)};
    }

    return {};
}

} // namespace ledra
