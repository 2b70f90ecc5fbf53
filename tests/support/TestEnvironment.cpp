#include "TestEnvironment.h"

#include "app/Log.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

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

#if LEDRA_COUNT_ALLOCATIONS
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
#endif

namespace testenv
{

juce::File useFreshHome()
{
    auto home = juce::File::createTempFile ("ledra-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    return home;
}

juce::File dataFolder()
{
    return getDataFolder();
}

juce::String readLog()
{
    const auto file = getLogFile();
    return file.existsAsFile() ? file.loadFileAsString() : juce::String();
}

juce::StringArray loggedLines()
{
    juce::StringArray lines;
    lines.addLines (readLog());
    juce::StringArray result;

    for (const auto& line : lines)
    {
        // "hh:mm:ss.mmm  " prefix
        if (line.length() >= 14 && line[2] == ':' && line[5] == ':' && line[8] == '.' && line.substring (12, 14) == "  ")
            result.add (line.substring (14));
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
    const auto name = "ledra-no-server-" + juce::String (juce::Random::getSystemRandom().nextInt64());
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
}

void ignoreXErrors()
{
#if JUCE_LINUX || JUCE_BSD
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*)
                 { return 0; });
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

bool AllocationCounter::available()
{
    return LEDRA_COUNT_ALLOCATIONS != 0;
}

long AllocationCounter::count() const
{
    return allocationsOnThisThread - start;
}

} // namespace testenv
