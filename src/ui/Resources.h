#pragma once

#include <cstddef>
#include <functional>

namespace ledra
{

/** The bytes of one resource compiled into the program. */
struct Resource
{
    const void* data = nullptr;
    size_t size = 0;
};

/** Looks a built-in resource up by its name ("InterRegular_ttf", "LICENSE_txt", ...).
    An unknown name, or a null one, yields a null pointer and size 0. */
Resource findResource (const char* name);

/** Anything that looks resources up by name the way findResource does. */
using ResourceLookup = std::function<Resource (const char* name)>;

} // namespace ledra
