#include "platform/StackTrace.h"

#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>
#else
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace
{
constexpr int maxFrames = 128;

juce::String demangle (const char* name)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle (name, nullptr, nullptr, &status);
    const juce::String result (juce::CharPointer_UTF8 (status == 0 && demangled != nullptr ? demangled : name));
    std::free (demangled);
    return result;
}

juce::String frameLine (int index, const juce::String& module, const juce::String& symbol, std::uint64_t offset)
{
    juce::String line;
    line << index << ": ";

    if (module.isNotEmpty())
        line << module << ": ";

    return line << symbol << " + 0x" << juce::String::toHexString ((juce::int64) offset) << "\r\n";
}

#if JUCE_WINDOWS
// DbgHelp cannot read what MinGW's tools leave for debuggers, and JUCE's own
// backtrace is not built with MinGW, so the frames are walked with the unwind
// tables every x64 module carries and named from the module itself: the COFF
// symbol table the linker leaves in our own .exe (read from its file), or the
// export table of a system DLL.

struct ModuleSymbols
{
    juce::String fileName;
    std::uintptr_t base = 0;
    std::vector<std::pair<std::uint32_t, juce::String>> functions; // by address relative to base
};

template <typename T>
bool readAt (const juce::MemoryBlock& file, std::size_t offset, T& out)
{
    if (offset > file.getSize() || file.getSize() - offset < sizeof (T))
        return false;

    std::memcpy (&out, static_cast<const char*> (file.getData()) + offset, sizeof (T));
    return true;
}

/** Functions of the image's COFF symbol table, if the file has one. */
void addCoffFunctions (const juce::File& file, ModuleSymbols& symbols)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return;

    IMAGE_DOS_HEADER dos {};
    IMAGE_FILE_HEADER header {};
    DWORD signature = 0;

    if (! readAt (data, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || ! readAt (data, (std::size_t) dos.e_lfanew, signature) || signature != IMAGE_NT_SIGNATURE || ! readAt (data, (std::size_t) dos.e_lfanew + sizeof (DWORD), header) || header.PointerToSymbolTable == 0 || header.NumberOfSymbols == 0)
        return;

    const auto sectionsAt = (std::size_t) dos.e_lfanew + sizeof (DWORD) + sizeof (IMAGE_FILE_HEADER) + header.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections (header.NumberOfSections);

    for (std::size_t i = 0; i < sections.size(); ++i)
        if (! readAt (data, sectionsAt + i * sizeof (IMAGE_SECTION_HEADER), sections[i]))
            return;

    const auto symbolsAt = (std::size_t) header.PointerToSymbolTable;
    const auto stringsAt = symbolsAt + (std::size_t) header.NumberOfSymbols * IMAGE_SIZEOF_SYMBOL;

    for (DWORD i = 0; i < header.NumberOfSymbols; ++i)
    {
        IMAGE_SYMBOL symbol {};

        if (! readAt (data, symbolsAt + (std::size_t) i * IMAGE_SIZEOF_SYMBOL, symbol))
            return;

        const auto auxiliary = symbol.NumberOfAuxSymbols;
        const bool isFunction = ISFCN (symbol.Type) && symbol.SectionNumber > 0 && symbol.SectionNumber <= (SHORT) sections.size() && (symbol.StorageClass == IMAGE_SYM_CLASS_EXTERNAL || symbol.StorageClass == IMAGE_SYM_CLASS_STATIC);

        if (isFunction)
        {
            std::string name;

            if (symbol.N.Name.Short != 0)
            {
                name.assign (reinterpret_cast<const char*> (symbol.N.ShortName), strnlen (reinterpret_cast<const char*> (symbol.N.ShortName), 8));
            }
            else
            {
                const auto at = stringsAt + symbol.N.Name.Long;

                if (at < data.getSize())
                {
                    const auto* text = static_cast<const char*> (data.getData()) + at;
                    name.assign (text, strnlen (text, data.getSize() - at));
                }
            }

            if (! name.empty())
                symbols.functions.emplace_back (sections[(std::size_t) symbol.SectionNumber - 1].VirtualAddress + symbol.Value,
                                                demangle (name.c_str()));
        }

        i += auxiliary;
    }
}

/** The module's exported functions, read from its image in memory. */
void addExports (ModuleSymbols& symbols)
{
    const auto* base = reinterpret_cast<const unsigned char*> (symbols.base);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];

    if (directory.VirtualAddress == 0 || directory.Size == 0)
        return;

    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*> (base + directory.VirtualAddress);
    const auto* functions = reinterpret_cast<const DWORD*> (base + exports->AddressOfFunctions);
    const auto* names = reinterpret_cast<const DWORD*> (base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*> (base + exports->AddressOfNameOrdinals);

    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    {
        const auto address = functions[ordinals[i]];
        const bool forwarded = address >= directory.VirtualAddress && address < directory.VirtualAddress + directory.Size;

        if (! forwarded)
            symbols.functions.emplace_back (address, demangle (reinterpret_cast<const char*> (base + names[i])));
    }
}

const ModuleSymbols* symbolsFor (std::uintptr_t address, std::map<HMODULE, ModuleSymbols>& modules)
{
    HMODULE module = nullptr;

    if (! GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR> (address),
                              &module))
        return nullptr;

    const auto known = modules.find (module);

    if (known != modules.end())
        return &known->second;

    auto& symbols = modules[module];
    symbols.base = reinterpret_cast<std::uintptr_t> (module);

    WCHAR path[MAX_PATH * 2] {};
    const auto length = GetModuleFileNameW (module, path, (DWORD) juce::numElementsInArray (path));
    const juce::File file (juce::String (path, (size_t) length));
    symbols.fileName = file.getFileName();

    addCoffFunctions (file, symbols);

    if (symbols.functions.empty())
        addExports (symbols);

    std::sort (symbols.functions.begin(), symbols.functions.end(), [] (const auto& a, const auto& b)
               { return a.first < b.first; });
    return &symbols;
}

juce::String describeFrames (CONTEXT context)
{
    std::map<HMODULE, ModuleSymbols> modules;
    juce::String result;

    for (int i = 0; i < maxFrames && context.Rip != 0; ++i)
    {
        const auto address = (std::uintptr_t) context.Rip;

        // A return address may be just past the end of its caller's function,
        // so callers are looked up one byte back.
        const auto lookup = i == 0 ? address : address - 1;

        if (const auto* symbols = symbolsFor (lookup, modules))
        {
            const auto rva = (std::uint32_t) (lookup - symbols->base);
            const auto next = std::upper_bound (symbols->functions.begin(), symbols->functions.end(), rva, [] (std::uint32_t value, const auto& entry)
                                                { return value < entry.first; });

            if (next != symbols->functions.begin())
            {
                const auto& function = *std::prev (next);
                result << frameLine (i, symbols->fileName, function.second, address - symbols->base - function.first);
            }
        }

        const auto stackPointer = context.Rsp;
        DWORD64 imageBase = 0;

        if (auto* entry = RtlLookupFunctionEntry (context.Rip, &imageBase, nullptr))
        {
            void* handlerData = nullptr;
            DWORD64 establisherFrame = 0;
            RtlVirtualUnwind (UNW_FLAG_NHANDLER, imageBase, context.Rip, entry, &context, &handlerData, &establisherFrame, nullptr);
        }
        else
        {
            // A leaf function: the return address is on top of the stack.
            context.Rip = *reinterpret_cast<const DWORD64*> (context.Rsp);
            context.Rsp += sizeof (DWORD64);
        }

        // Every caller's frame lies above its callee's; anything else is a
        // stack the unwind tables do not describe.
        if (context.Rsp <= stackPointer)
            break;
    }

    return result;
}
#endif
} // namespace

juce::String describeStack()
{
#if JUCE_WINDOWS
    CONTEXT context {};
    RtlCaptureContext (&context);
    return describeFrames (context);
#else
    void* frames[maxFrames];
    const int count = backtrace (frames, maxFrames);
    juce::String result;

    for (int i = 0; i < count; ++i)
    {
        Dl_info info {};

        if (dladdr (frames[i], &info) == 0 || info.dli_sname == nullptr)
            continue;

        const auto module = info.dli_fname != nullptr ? juce::File (juce::CharPointer_UTF8 (info.dli_fname)).getFileName() : juce::String();
        const auto offset = (std::uint64_t) ((const char*) frames[i] - (const char*) info.dli_saddr);
        result << frameLine (i, module, demangle (info.dli_sname), offset);
    }

    return result;
#endif
}

juce::String describeCrashStack (void* platformExceptionInfo)
{
#if JUCE_WINDOWS
    if (const auto* exception = static_cast<const EXCEPTION_POINTERS*> (platformExceptionInfo);
        exception != nullptr && exception->ContextRecord != nullptr)
        return describeFrames (*exception->ContextRecord);
#else
    juce::ignoreUnused (platformExceptionInfo);
#endif
    return describeStack();
}
