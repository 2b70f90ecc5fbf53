#include "platform/StackTrace.h"

#include <cstring>
#include <vector>

namespace ledra
{

#if LEDRA_HAS_DEMANGLE_CALLBACK
// The GCC runtime's demangler that writes through a callback and keeps its
// working state on the stack: no heap, no locks (libiberty's
// cplus_demangle_v3_callback, which libstdc++ carries under this name).
extern "C" int __gcclibcxx_demangle_callback (const char* mangled, void (*callback) (const char*, size_t, void*), void* opaque);
#endif

namespace
{
    // Longer names are printed as they are: the demangler's working state grows
    // with the name, on whatever stack the crash left.
    constexpr size_t longestDemangled = 1024;
} // namespace

//==============================================================================
namespace stacktrace
{
    void addFrameLine (int index, const char* module, const char* symbol, std::uintptr_t offset, CrashText& text) noexcept
    {
        text.addDecimal ((std::uint64_t) index).add (": ");

        if (module != nullptr)
            text.addFileName (module);

        if (symbol != nullptr)
        {
            text.add (": ");
            stacktrace::addDemangled (symbol, text);
        }

        text.add (" + 0x").addHex (offset).add ("\r\n");
    }

    void addDemangled (const char* symbol, CrashText& text) noexcept
    {
#if LEDRA_HAS_DEMANGLE_CALLBACK
        if (symbol[0] == '_' && symbol[1] == 'Z' && strnlen (symbol, longestDemangled + 1) <= longestDemangled)
        {
            const auto before = text.size();
            const auto append = [] (const char* piece, size_t length, void* opaque) {
                static_cast<CrashText*> (opaque)->add (piece, length);
            };

            if (__gcclibcxx_demangle_callback (symbol, append, &text) == 0)
                return;

            text.cutTo (before);
        }
#endif

        text.add (symbol);
    }

} // namespace stacktrace

juce::String describeStack()
{
    stacktrace::prepare();
    std::uintptr_t frames[stacktrace::maxFrames];
    const auto count = stacktrace::currentFrames (frames, stacktrace::maxFrames);
    std::vector<char> storage (65536);
    CrashText text (storage.data(), storage.size());

    for (int i = 0; i < count; ++i)
        stacktrace::describeFrame (i, frames[i], true, text);

    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

} // namespace ledra
