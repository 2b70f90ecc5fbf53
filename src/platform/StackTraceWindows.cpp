#include "platform/StackTrace.h"

#if JUCE_WINDOWS

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace ledra
{

namespace
{
    //==============================================================================
    // DbgHelp cannot read what MinGW's tools leave for debuggers, and JUCE's own
    // backtrace is not built with MinGW, so the frames are walked with the unwind
    // tables every x64 module carries and named from the module itself: the COFF
    // symbol table the linker leaves in our own .exe (read from its file at
    // start), or the export table of a system DLL (read in memory).

    struct ProgramSymbols
    {
        std::uintptr_t base = 0, end = 0;
        char fileName[MAX_PATH * 3] {};
        std::vector<std::pair<std::uint32_t, std::uint32_t>> functions; // address relative to base, name offset
        std::string names;
    };

    ProgramSymbols program;

    template <typename T>
    bool readAt (const juce::MemoryBlock& file, std::size_t offset, T& out)
    {
        if (offset > file.getSize() || file.getSize() - offset < sizeof (T))
            return false;

        std::memcpy (&out, static_cast<const char*> (file.getData()) + offset, sizeof (T));
        return true;
    }

    void addCoffFunctions (const juce::File& file)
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
                {
                    program.functions.emplace_back (sections[(std::size_t) symbol.SectionNumber - 1].VirtualAddress + symbol.Value,
                                                    (std::uint32_t) program.names.size());
                    program.names.append (name).push_back ('\0');
                }
            }

            i += auxiliary;
        }

        std::sort (program.functions.begin(), program.functions.end());
    }

    /** The nearest export at or below the address, read from the module's image
        in memory; the module's name is the one its export directory gives. */
    bool exportedName (std::uintptr_t base, std::uintptr_t address, const char*& module, const char*& symbol, std::uintptr_t& symbolStart) noexcept
    {
        const auto* image = reinterpret_cast<const unsigned char*> (base);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*> (image);

        if (dos->e_magic != IMAGE_DOS_SIGNATURE)
            return false;

        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (image + dos->e_lfanew);
        const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];

        if (nt->Signature != IMAGE_NT_SIGNATURE || directory.VirtualAddress == 0 || directory.Size == 0)
            return false;

        const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*> (image + directory.VirtualAddress);
        const auto* functions = reinterpret_cast<const DWORD*> (image + exports->AddressOfFunctions);
        const auto* names = reinterpret_cast<const DWORD*> (image + exports->AddressOfNames);
        const auto* ordinals = reinterpret_cast<const WORD*> (image + exports->AddressOfNameOrdinals);
        const auto rva = (DWORD) (address - base);
        module = exports->Name != 0 ? reinterpret_cast<const char*> (image + exports->Name) : nullptr;
        symbol = nullptr;
        DWORD best = 0;

        for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        {
            const auto at = functions[ordinals[i]];
            const bool forwarded = at >= directory.VirtualAddress && at < directory.VirtualAddress + directory.Size;

            if (! forwarded && at <= rva && (symbol == nullptr || at > best))
            {
                best = at;
                symbol = reinterpret_cast<const char*> (image + names[i]);
            }
        }

        symbolStart = base + best;
        return true;
    }

    int walk (CONTEXT context, std::uintptr_t* frames, int maxCount) noexcept
    {
        int count = 0;

        while (count < maxCount && context.Rip != 0)
        {
            frames[count++] = (std::uintptr_t) context.Rip;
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

        return count;
    }

} // namespace

namespace stacktrace
{
    void prepare()
    {
        static bool prepared = false;

        if (std::exchange (prepared, true))
            return;

        const auto module = GetModuleHandleW (nullptr);
        const auto* image = reinterpret_cast<const unsigned char*> (module);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*> (image + reinterpret_cast<const IMAGE_DOS_HEADER*> (image)->e_lfanew);
        program.base = reinterpret_cast<std::uintptr_t> (module);
        program.end = program.base + nt->OptionalHeader.SizeOfImage;

        const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        file.getFileName().copyToUTF8 (program.fileName, sizeof (program.fileName));
        addCoffFunctions (file);
    }

    int crashFrames (void* platformContext, std::uintptr_t* frames, int maxCount) noexcept
    {
        const auto* exception = static_cast<const EXCEPTION_POINTERS*> (platformContext);

        if (exception == nullptr || exception->ContextRecord == nullptr)
            return currentFrames (frames, maxCount);

        return walk (*exception->ContextRecord, frames, maxCount);
    }

    int currentFrames (std::uintptr_t* frames, int maxCount) noexcept
    {
        CONTEXT context {};
        RtlCaptureContext (&context);
        std::uintptr_t all[maxFrames + 1];
        const auto count = walk (context, all, std::min (maxCount + 1, maxFrames + 1));

        // The first frame is this function's own.
        for (int i = 1; i < count; ++i)
            frames[i - 1] = all[i];

        return std::max (0, count - 1);
    }

    void describeFrame (int index, std::uintptr_t address, bool isReturnAddress, CrashText& text) noexcept
    {
        const auto lookup = isReturnAddress ? address - 1 : address;

        if (lookup >= program.base && lookup < program.end)
        {
            const auto rva = (std::uint32_t) (lookup - program.base);
            const auto next = std::upper_bound (program.functions.begin(), program.functions.end(), rva, [] (std::uint32_t value, const auto& entry) { return value < entry.first; });

            if (next == program.functions.begin())
                return addFrameLine (index, program.fileName, nullptr, address - program.base, text);

            const auto& function = *std::prev (next);
            return addFrameLine (index, program.fileName, program.names.c_str() + function.second, address - program.base - function.first, text);
        }

        void* base = nullptr;

        if (RtlPcToFileHeader (reinterpret_cast<void*> (lookup), &base) != nullptr && base != nullptr)
        {
            const char* module = nullptr;
            const char* symbol = nullptr;
            std::uintptr_t symbolStart = 0;

            if (exportedName ((std::uintptr_t) base, lookup, module, symbol, symbolStart) && symbol != nullptr)
                return addFrameLine (index, module, symbol, address - symbolStart, text);

            return addFrameLine (index, module != nullptr ? module : "?", nullptr, address - (std::uintptr_t) base, text);
        }

        text.addDecimal ((std::uint64_t) index).add (": 0x").addHex (address).add ("\r\n");
    }

} // namespace stacktrace

} // namespace ledra

#endif
