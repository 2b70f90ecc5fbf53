#include "platform/StackTrace.h"

#if ! JUCE_WINDOWS

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace ledra
{

namespace
{
    //==============================================================================
    // The program's own functions, ours and JUCE's, are hidden from the dynamic
    // symbol table (the libraries are built with hidden visibility), so they are
    // named from the full symbol table the linker leaves in the file: mapped
    // read-only at start, it costs address space but no memory until a crash
    // reads it. Libraries are named from their dynamic symbol tables, which the
    // loader already holds in memory.

    struct ProgramSymbols
    {
        const ElfW (Sym) * symbols = nullptr;
        size_t count = 0;
        const char* strings = nullptr;
        size_t stringsSize = 0;
        std::uintptr_t bias = 0, start = 0, end = 0;
        char fileName[256] {};
        unsigned char buildId[64] {};
        size_t buildIdSize = 0;
    };

    ProgramSymbols program;

    void findBuildId (const ElfW (Phdr) & segment) noexcept
    {
        // ELF notes: name size, descriptor size, type, then both, each padded to 4 bytes.
        const auto* at = reinterpret_cast<const unsigned char*> (program.bias + (std::uintptr_t) segment.p_vaddr);
        const auto* end = at + segment.p_memsz;
        const auto padded = [] (size_t n) { return (n + 3) & ~(size_t) 3; };

        while ((size_t) (end - at) >= sizeof (ElfW (Nhdr)))
        {
            const auto* note = reinterpret_cast<const ElfW (Nhdr)*> (at);
            const auto* name = at + sizeof (ElfW (Nhdr));
            const auto* descriptor = name + padded (note->n_namesz);

            if (descriptor > end || (size_t) (end - descriptor) < note->n_descsz)
                return;

            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp (name, "GNU", 4) == 0 && note->n_descsz <= sizeof (program.buildId))
            {
                std::memcpy (program.buildId, descriptor, note->n_descsz);
                program.buildIdSize = note->n_descsz;
                return;
            }

            at = descriptor + padded (note->n_descsz);
        }
    }

    int findProgram (dl_phdr_info* info, size_t, void*)
    {
        // The first object the loader lists is the program itself.
        program.bias = (std::uintptr_t) info->dlpi_addr;
        program.start = ~(std::uintptr_t) 0;

        for (int i = 0; i < info->dlpi_phnum; ++i)
        {
            const auto& segment = info->dlpi_phdr[i];

            if (segment.p_type == PT_LOAD)
            {
                program.start = std::min (program.start, program.bias + (std::uintptr_t) segment.p_vaddr);
                program.end = std::max (program.end, program.bias + (std::uintptr_t) (segment.p_vaddr + segment.p_memsz));
            }
            else if (segment.p_type == PT_NOTE && program.buildIdSize == 0)
            {
                findBuildId (segment);
            }
        }

        return 1;
    }

    /** Maps the full symbol table of an ELF file of the program; false when the
        file has none. */
    bool mapSymbolTable (const char* path)
    {
        const int fd = ::open (path, O_RDONLY | O_CLOEXEC);

        if (fd < 0)
            return false;

        struct stat status
        {
        };
        void* mapped = MAP_FAILED;

        if (fstat (fd, &status) == 0 && status.st_size > (off_t) sizeof (ElfW (Ehdr)))
            mapped = mmap (nullptr, (size_t) status.st_size, PROT_READ, MAP_PRIVATE, fd, 0);

        ::close (fd);

        if (mapped == MAP_FAILED)
            return false;

        const auto size = (size_t) status.st_size;
        const auto* file = static_cast<const unsigned char*> (mapped);
        const auto* header = reinterpret_cast<const ElfW (Ehdr)*> (file);

        const bool sane = std::memcmp (header->e_ident, ELFMAG, SELFMAG) == 0 && header->e_shentsize == sizeof (ElfW (Shdr)) && header->e_shoff < size && (size - header->e_shoff) / sizeof (ElfW (Shdr)) >= header->e_shnum;

        if (! sane)
        {
            munmap (mapped, size);
            return false;
        }

        const auto* sections = reinterpret_cast<const ElfW (Shdr)*> (file + header->e_shoff);

        for (int i = 0; i < header->e_shnum; ++i)
        {
            const auto& table = sections[i];

            if (table.sh_type != SHT_SYMTAB || table.sh_link >= header->e_shnum)
                continue;

            const auto& strings = sections[table.sh_link];

            if (table.sh_offset > size || table.sh_size > size - table.sh_offset || strings.sh_offset > size || strings.sh_size > size - strings.sh_offset)
                break;

            program.symbols = reinterpret_cast<const ElfW (Sym)*> (file + table.sh_offset);
            program.count = table.sh_size / sizeof (ElfW (Sym));
            program.strings = reinterpret_cast<const char*> (file + strings.sh_offset);
            program.stringsSize = strings.sh_size;
            return true;
        }

        munmap (mapped, size);
        return false;
    }

    /** The program's full symbol table: in its file, or, where the file was
        stripped for shipping, in the detached file debuggers also read
        (/usr/lib/debug/.build-id/xx/rest.debug, made by objcopy --only-keep-debug),
        whose addresses are the program's own. */
    void mapProgramSymbols()
    {
        if (mapSymbolTable ("/proc/self/exe") || program.buildIdSize < 2)
            return;

        char path[256] {};
        CrashText text (path, sizeof (path) - 1);
        text.add ("/usr/lib/debug/.build-id/").addHex (program.buildId[0], 2).add ("/");

        for (size_t i = 1; i < program.buildIdSize; ++i)
            text.addHex (program.buildId[i], 2);

        text.add (".debug");
        mapSymbolTable (path);
    }

    bool isFunction (const ElfW (Sym) & symbol) noexcept
    {
        const auto type = ELF64_ST_TYPE (symbol.st_info);
        return (type == STT_FUNC || type == STT_GNU_IFUNC) && symbol.st_shndx != SHN_UNDEF && symbol.st_size > 0;
    }

    /** The innermost function of the table that covers the address. */
    const ElfW (Sym) * coveringFunction (const ElfW (Sym) * symbols, size_t count, std::uintptr_t address) noexcept
    {
        const ElfW (Sym)* best = nullptr;

        for (size_t i = 0; i < count; ++i)
        {
            const auto& symbol = symbols[i];

            if (isFunction (symbol) && address >= symbol.st_value && address - symbol.st_value < symbol.st_size && (best == nullptr || symbol.st_value > best->st_value))
                best = &symbol;
        }

        return best;
    }

    /** How many entries a dynamic symbol table has, from its hash table. */
    size_t dynamicSymbolCount (const std::uint32_t* hash, const std::uint32_t* gnuHash) noexcept
    {
        if (hash != nullptr)
            return hash[1];

        if (gnuHash == nullptr)
            return 0;

        const auto buckets = gnuHash[0], first = gnuHash[1], bloomWords = gnuHash[2];
        const auto* bucket = reinterpret_cast<const std::uint32_t*> (reinterpret_cast<const ElfW (Addr)*> (gnuHash + 4) + bloomWords);
        const auto* chain = bucket + buckets;
        std::uint32_t last = 0;

        for (std::uint32_t i = 0; i < buckets; ++i)
            last = std::max (last, bucket[i]);

        if (last < first)
            return first;

        while ((chain[last - first] & 1) == 0)
            ++last;

        return last + 1;
    }

    /** A library's (or the program's exported) function covering the address,
        from the dynamic symbol table the loader mapped. */
    bool moduleSymbol (std::uintptr_t address, const char*& module, std::uintptr_t& base, const char*& symbol, std::uintptr_t& symbolStart) noexcept
    {
        dl_find_object found {};

        if (_dl_find_object (reinterpret_cast<void*> (address), &found) != 0 || found.dlfo_link_map == nullptr)
            return false;

        const auto* map = found.dlfo_link_map;
        base = (std::uintptr_t) map->l_addr;
        module = map->l_name != nullptr && map->l_name[0] != 0 ? map->l_name : program.fileName;
        symbol = nullptr;

        // The loader relocates these entries in place, except where the dynamic
        // section is read-only (the vDSO's): an address below the base is relative.
        const auto at = [base] (ElfW (Addr) pointer) { return pointer < base ? pointer + base : pointer; };
        const ElfW (Sym)* symbols = nullptr;
        const char* strings = nullptr;
        size_t stringsSize = 0;
        const std::uint32_t* hash = nullptr;
        const std::uint32_t* gnuHash = nullptr;

        for (const auto* entry = map->l_ld; entry != nullptr && entry->d_tag != DT_NULL; ++entry)
        {
            switch (entry->d_tag)
            {
                case DT_SYMTAB:
                    symbols = reinterpret_cast<const ElfW (Sym)*> (at (entry->d_un.d_ptr));
                    break;
                case DT_STRTAB:
                    strings = reinterpret_cast<const char*> (at (entry->d_un.d_ptr));
                    break;
                case DT_STRSZ:
                    stringsSize = entry->d_un.d_val;
                    break;
                case DT_HASH:
                    hash = reinterpret_cast<const std::uint32_t*> (at (entry->d_un.d_ptr));
                    break;
                case DT_GNU_HASH:
                    gnuHash = reinterpret_cast<const std::uint32_t*> (at (entry->d_un.d_ptr));
                    break;
                default:
                    break;
            }
        }

        if (symbols == nullptr || strings == nullptr)
            return true;

        if (const auto* covering = coveringFunction (symbols, dynamicSymbolCount (hash, gnuHash), address - base);
            covering != nullptr && covering->st_name < stringsSize)
        {
            symbol = strings + covering->st_name;
            symbolStart = base + covering->st_value;
        }

        return true;
    }

    std::uintptr_t programCounter (void* platformContext) noexcept
    {
        const auto* context = static_cast<const ucontext_t*> (platformContext);

        if (context == nullptr)
            return 0;

#if defined(__x86_64__)
        return (std::uintptr_t) context->uc_mcontext.gregs[REG_RIP];
#elif defined(__i386__)
        return (std::uintptr_t) context->uc_mcontext.gregs[REG_EIP];
#elif defined(__aarch64__)
        return (std::uintptr_t) context->uc_mcontext.pc;
#else
        return 0;
#endif
    }

    std::uintptr_t stackPointer (void* platformContext) noexcept
    {
        const auto* context = static_cast<const ucontext_t*> (platformContext);

        if (context == nullptr)
            return 0;

#if defined(__x86_64__)
        return (std::uintptr_t) context->uc_mcontext.gregs[REG_RSP];
#elif defined(__i386__)
        return (std::uintptr_t) context->uc_mcontext.gregs[REG_ESP];
#else
        return 0;
#endif
    }
} // namespace

namespace stacktrace
{
    void prepare()
    {
        static bool prepared = false;

        if (std::exchange (prepared, true))
            return;

        // The first backtrace loads the unwinder's library (dlopen, malloc):
        // done here, never for the first time inside a crash handler.
        void* frames[4];
        backtrace (frames, 4);

        dl_iterate_phdr (findProgram, nullptr);
        char path[4096] {};
        const auto length = readlink ("/proc/self/exe", path, sizeof (path) - 1);
        CrashText name (program.fileName, sizeof (program.fileName) - 1);
        name.addFileName (length > 0 ? path : "program");
        mapProgramSymbols();
    }

    int crashFrames (void* platformContext, std::uintptr_t* frames, int maxCount) noexcept
    {
        if (maxCount <= 0)
            return 0;

        const auto pc = programCounter (platformContext);

        // The unwinder walks on from the handler through the signal frame into
        // the crashed code; the frames up to the faulting instruction are the
        // handler's own.
        void* all[maxFrames + 32];
        const int count = backtrace (all, maxFrames + 32);
        int first = 0;

        while (first < count && (std::uintptr_t) all[first] != pc)
            ++first;

        if (first < count)
        {
            int kept = 0;

            for (int i = first; i < count && kept < maxCount; ++i)
                frames[kept++] = (std::uintptr_t) all[i];

            return kept;
        }

        // The unwinder could not leave the faulting frame: a call through a bad
        // pointer, say. Its caller's return address is on top of the stack.
        frames[0] = pc;
        dl_find_object found {};
        const auto sp = stackPointer (platformContext);

        if (maxCount > 1 && sp != 0 && _dl_find_object (reinterpret_cast<void*> (pc), &found) != 0)
        {
            frames[1] = *reinterpret_cast<const std::uintptr_t*> (sp);
            return 2;
        }

        return 1;
    }

    int currentFrames (std::uintptr_t* frames, int maxCount) noexcept
    {
        void* all[maxFrames + 1];
        const int count = backtrace (all, std::min (maxCount + 1, maxFrames + 1));

        // The first frame is this function's own.
        for (int i = 1; i < count; ++i)
            frames[i - 1] = (std::uintptr_t) all[i];

        return std::max (0, count - 1);
    }

    void describeFrame (int index, std::uintptr_t address, bool isReturnAddress, CrashText& text) noexcept
    {
        const auto lookup = isReturnAddress ? address - 1 : address;

        if (lookup >= program.start && lookup < program.end)
        {
            const auto* symbol = coveringFunction (program.symbols, program.count, lookup - program.bias);

            if (symbol != nullptr && symbol->st_name < program.stringsSize)
                return addFrameLine (index, program.fileName, program.strings + symbol->st_name, address - program.bias - symbol->st_value, text);
        }

        const char* module = nullptr;
        const char* symbol = nullptr;
        std::uintptr_t base = 0, symbolStart = 0;

        if (moduleSymbol (lookup, module, base, symbol, symbolStart))
        {
            if (symbol != nullptr)
                return addFrameLine (index, module, symbol, address - symbolStart, text);

            return addFrameLine (index, module, nullptr, address - base, text);
        }

        text.addDecimal ((std::uint64_t) index).add (": 0x").addHex (address).add ("\r\n");
    }
} // namespace stacktrace

} // namespace ledra

#endif
