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
    };

    const Case cases[] = {
        {"malloc", []
         { void* p = std::malloc (64); keep (p); std::free (kept); }},
        {"calloc", []
         { void* p = std::calloc (8, 8); keep (p); std::free (kept); }},
        {"realloc", []
         { void* p = std::realloc (nullptr, 64); keep (p); std::free (kept); }},
        {"operator new", []
         { auto* p = new int[16]; keep (p); delete[] static_cast<int*> (kept); }},
        {"a JUCE heap block", []
         { juce::HeapBlock<char> block (64); keep (block.get()); }},
    };

    for (const auto& c : cases)
    {
        testenv::AllocationCounter counter;
        c.allocate();
        EXPECT_GE (counter.count(), 1) << c.what;
    }

    testenv::AllocationCounter counter;
    EXPECT_EQ (counter.count(), 0) << "nothing allocated, nothing counted";
}
