// The no-allocation checks count every way to the heap, not only operator new.
#include "TestEnvironment.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
void* volatile kept = nullptr; // so the compiler cannot drop an allocation

void keep (void* p)
{
    kept = p;
}
} // namespace

TEST (AllocationCounter, SeesMallocCallocReallocNewAndJucesHeapBlocks)
{
    if (! testenv::AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    struct Case
    {
        const char* what;
        void (*allocate)();
        bool throughMalloc;
    };

    const Case cases[] = {
        {"malloc", []
         { void* p = std::malloc (64); keep (p); std::free (kept); },
         true},
        {"calloc", []
         { void* p = std::calloc (8, 8); keep (p); std::free (kept); },
         true},
        {"realloc", []
         { void* p = std::realloc (nullptr, 64); keep (p); std::free (kept); },
         true},
        {"operator new", []
         { auto* p = new int[16]; keep (p); delete[] static_cast<int*> (kept); },
         false},
        {"a JUCE heap block", []
         { juce::HeapBlock<char> block (64); keep (block.get()); },
         true},
    };

    for (const auto& c : cases)
    {
        // Windows: the C library's allocator cannot be replaced, so only operator new is counted.
        if (c.throughMalloc && ! testenv::AllocationCounter::seesMalloc())
            continue;

        testenv::AllocationCounter counter;
        c.allocate();
        EXPECT_GE (counter.count(), 1) << c.what;
    }

    testenv::AllocationCounter counter;
    EXPECT_EQ (counter.count(), 0) << "nothing allocated, nothing counted";
}
