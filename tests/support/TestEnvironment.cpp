#include "TestEnvironment.h"

#include "platform/Log.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using namespace ledra;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LEDRA_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LEDRA_COUNT_ALLOCATIONS 0
#endif
#endif

#ifndef LEDRA_COUNT_ALLOCATIONS
#define LEDRA_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local long allocationsOnThisThread = 0;
thread_local int countersArmed = 0;
} // namespace

#if LEDRA_COUNT_ALLOCATIONS && defined(__GLIBC__)
// Counting allocator for the no-allocation checks: every way to the heap
// (malloc, calloc, realloc, the aligned ones, and operator new, which calls
// malloc) counts on the calling thread while a counter is armed, then goes
// on to glibc's own. Sanitizer builds keep their own allocator and skip
// those checks.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    static inline void countAllocation() noexcept
    {
        if (countersArmed > 0)
            ++allocationsOnThisThread;
    }

    void* malloc (size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        countAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        countAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }

    void free (void* pointer)
    {
        __libc_free (pointer);
    }
}
#elif LEDRA_COUNT_ALLOCATIONS
// Where the C library's allocator cannot be replaced (Windows), operator new
// is what is counted.
void* operator new (std::size_t size)
{
    if (countersArmed > 0)
        ++allocationsOnThisThread;

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (countersArmed > 0)
        ++allocationsOnThisThread;

    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
#endif

namespace testenv
{

juce::File useFreshHome()
{
    auto home = juce::File::createTempFile ("ledra-home");
    home.createDirectory();
#if JUCE_WINDOWS
    // The same layout as a Windows profile. The temporary folder moves too
    // (GetTempPathW reads TMP first), so files the program puts there are
    // this process's own.
    const auto appData = home.getChildFile ("AppData/Roaming");
    const auto temp = home.getChildFile ("AppData/Local/Temp");
    temp.createDirectory();
    _putenv_s ("TMP", temp.getFullPathName().toRawUTF8());
    _putenv_s ("TEMP", temp.getFullPathName().toRawUTF8());
#else
    const auto appData = home.getChildFile (".config");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
#endif
    setApplicationDataDirectoryForTests (appData);
    return home;
}

#if JUCE_WINDOWS
juce::File windowsTempFolder()
{
    WCHAR path[MAX_PATH + 1] {};
    const auto length = GetTempPathW ((DWORD) juce::numElementsInArray (path), path);
    return juce::File (juce::String (path, (size_t) length));
}
#endif

juce::File dataFolder()
{
    return getDataFolder();
}

juce::String readLog()
{
    // A count of repeated lines the logger still holds goes out first.
    if (auto* logger = dynamic_cast<TrimmableFileLogger*> (juce::Logger::getCurrentLogger()))
        logger->writeOutRepeats();

    const auto file = getLogFile();
    return file.existsAsFile() ? file.loadFileAsString() : juce::String();
}

juce::StringArray loggedLines()
{
    juce::StringArray lines;
    lines.addLines (readLog());
    juce::StringArray result;
    const auto repeatedPrefix = juce::String::fromUTF8 ("\xe2\x80\xa6 (repeated ");

    for (const auto& line : lines)
    {
        // "hh:mm:ss.mmm  " prefix
        if (! (line.length() >= 14 && line[2] == ':' && line[5] == ':' && line[8] == '.' && line.substring (12, 14) == "  "))
            continue;

        const auto text = line.substring (14);

        // The log writes a line repeated in a row once, with its count.
        if (text.startsWith (repeatedPrefix) && text.endsWith (" times)") && ! result.isEmpty())
        {
            const auto repeated = result[result.size() - 1];

            for (int i = text.fromFirstOccurrenceOf (repeatedPrefix, false, false).getIntValue(); i > 0; --i)
                result.add (repeated);

            continue;
        }

        result.add (text);
    }

    return result;
}

int findLine (const juce::StringArray& lines, const juce::String& prefix, int from)
{
    for (int i = std::max (0, from); i < lines.size(); ++i)
        if (lines[i].startsWith (prefix))
            return i;

    return -1;
}

void keepAwayFromJack()
{
#if JUCE_LINUX || JUCE_BSD
    const auto name = "ledra-no-server-" + juce::String (juce::Random::getSystemRandom().nextInt64());
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
#endif
}

void ignoreXErrors()
{
#if JUCE_LINUX || JUCE_BSD
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
    }
#endif
}

bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

AllocationCounter::AllocationCounter()
{
    ++countersArmed;
    start = allocationsOnThisThread;
}

AllocationCounter::~AllocationCounter()
{
    --countersArmed;
}

bool AllocationCounter::seesMalloc()
{
#if defined(__GLIBC__)
    return available();
#else
    return false;
#endif
}

bool AllocationCounter::available()
{
    return LEDRA_COUNT_ALLOCATIONS != 0;
}

long AllocationCounter::count() const
{
    return allocationsOnThisThread - start;
}

} // namespace testenv
