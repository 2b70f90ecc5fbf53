#include "platform/StackTrace.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <search.h>
#endif

#include <atomic>
#include <cstdlib>

using namespace ledra;

// External linkage and kept out of line, with work after the call so it is
// not a tail call: a frame of its own.
[[gnu::noinline]] juce::String stackSeenFromANamedFunction()
{
    static std::atomic<int> calls {0};
    auto stack = describeStack();
    ++calls;
    return stack;
}

namespace
{
// Internal linkage: in no dynamic symbol table, only in the file's own.
[[gnu::noinline]] juce::String stackSeenFromAHiddenFunction (int depth)
{
    static std::atomic<int> calls {0};
    auto stack = depth > 0 ? stackSeenFromAHiddenFunction (depth - 1) : describeStack();
    ++calls;
    return stack;
}

juce::StringArray frameLines (const juce::String& stack)
{
    juce::StringArray lines;
    lines.addLines (stack.trimEnd());
    return lines;
}

int firstLineStartingWith (const juce::StringArray& lines, const juce::String& start)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].fromFirstOccurrenceOf (": ", false, false).startsWith (start))
            return i;

    return -1;
}
} // namespace

TEST (StackTrace, NamesTheModuleAndSymbolOfOurOwnFramesInnermostFirst)
{
    const auto stack = stackSeenFromANamedFunction();
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();

    ASSERT_TRUE (stack.endsWith ("\r\n")) << stack;
    juce::StringArray lines;
    lines.addLines (stack.dropLastCharacters (2));

    int previousIndex = -1;
    int namedFunctionLine = -1;
    int testBodyLine = -1;

    for (int i = 0; i < lines.size(); ++i)
    {
        // "index: module: symbol + 0xoffset"
        const auto& line = lines[i];
        SCOPED_TRACE (line.toStdString());
        const auto index = line.upToFirstOccurrenceOf (": ", false, false);
        ASSERT_TRUE (index.isNotEmpty() && index.containsOnly ("0123456789"));
        EXPECT_GT (index.getIntValue(), previousIndex);
        previousIndex = index.getIntValue();

        const auto offset = line.fromLastOccurrenceOf (" + 0x", false, false);
        ASSERT_TRUE (line.contains (" + 0x") && offset.isNotEmpty() && offset.containsOnly ("0123456789abcdef"));

        const auto rest = line.fromFirstOccurrenceOf (": ", false, false).upToLastOccurrenceOf (" + 0x", false, false);

        if (rest.startsWith (module + ": stackSeenFromANamedFunction()") && namedFunctionLine < 0)
            namedFunctionLine = i;

        if (rest.startsWith (module + ": StackTrace_NamesTheModuleAndSymbolOfOurOwnFramesInnermostFirst_Test::TestBody()") && testBodyLine < 0)
            testBodyLine = i;
    }

    ASSERT_GE (namedFunctionLine, 0) << stack;
    ASSERT_GE (testBodyLine, 0) << stack;
    EXPECT_LT (namedFunctionLine, testBodyLine) << "the callee comes before its caller\n"
                                                << stack;
}

// The program is built with hidden symbols: nothing of ours is exported, so
// only the file's own symbol table can name these.
TEST (StackTrace, NamesFunctionsNoExportTableHolds)
{
    const auto lines = frameLines (stackSeenFromAHiddenFunction (2));
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    const auto first = firstLineStartingWith (lines, module + ": (anonymous namespace)::stackSeenFromAHiddenFunction(int)");

    ASSERT_GE (first, 0) << lines.joinIntoString ("\n");
    EXPECT_EQ (firstLineStartingWith (lines, module + ": StackTrace_NamesFunctionsNoExportTableHolds_Test::TestBody()"), first + 3)
        << "three calls deep\n"
        << lines.joinIntoString ("\n");
}

#if JUCE_LINUX
namespace
{
juce::String stackInComparator;

int compareAndLookAround (const void* a, const void* b)
{
    if (stackInComparator.isEmpty())
        stackInComparator = describeStack();

    return *static_cast<const int*> (a) - *static_cast<const int*> (b);
}
} // namespace

// The C library's frames are named from its dynamic symbol table. (Called
// back from lfind, which no sanitizer replaces; qsort AddressSanitizer does.)
TEST (StackTrace, NamesLibraryFunctionsFromTheirExportTables)
{
    const int values[] = {3, 1, 2};
    const int key = 2;
    size_t count = 3;
    EXPECT_NE (lfind (&key, values, &count, sizeof (int), compareAndLookAround), nullptr);
    const auto lines = frameLines (stackInComparator);

    bool sawLfind = false;

    for (const auto& line : lines)
        sawLfind |= line.fromFirstOccurrenceOf (": ", false, false).startsWith ("libc.so.6: lfind");

    EXPECT_TRUE (sawLfind) << lines.joinIntoString ("\n");
}
#endif

// C++ names as the Itanium C++ ABI's mangling gives them back, made without
// the heap; what is not a mangled name stays as it is.
TEST (StackTrace, DemanglesWithoutTheHeap)
{
    struct Case
    {
        const char* symbol;
        const char* expected;
    };

    const Case cases[] = {
        {"_ZN8MidiRing6recordEPKhid", "MidiRing::record(unsigned char const*, int, double)"},
        {"_ZN12_GLOBAL__N_114crashOnPurposeEPVi", "(anonymous namespace)::crashOnPurpose(int volatile*)"},
        {"_ZNK5ledra9AppEditor5paintERN4juce8GraphicsE", "ledra::AppEditor::paint(juce::Graphics&) const"},
        {"main", "main"},
        {"_Z", "_Z"},
        {"_ZN3foo", "_ZN3foo"},
    };

    for (const auto& c : cases)
    {
        char storage[512];
        CrashText text (storage, sizeof (storage));
        long allocations = 0;

        {
            const testenv::AllocationCounter counter;
            stacktrace::addDemangled (c.symbol, text);
            allocations = counter.count();
        }

        EXPECT_EQ (juce::String::fromUTF8 (text.data(), (int) text.size()), c.expected);

        if (testenv::AllocationCounter::available())
        {
            EXPECT_EQ (allocations, 0) << c.symbol;
        }
    }
}

TEST (StackTrace, AnAddressInNoModuleShowsAsItIs)
{
    stacktrace::prepare();
    char storage[128];
    CrashText text (storage, sizeof (storage));
    stacktrace::describeFrame (7, 0x10, false, text);
    EXPECT_EQ (juce::String (text.data(), text.size()), "7: 0x10\r\n");
}

namespace
{
struct StackSeen
{
    juce::String stack;
};
} // namespace

// Never returns: what it saw goes up as an exception.
[[noreturn, gnu::noinline]] void throwTheStackSeen()
{
    throw StackSeen {describeStack()};
}

// Its call is its last instruction (a call to a function that never returns
// is never made a jump), so the return address is the first byte past its
// end, where the linker may have put another function.
[[gnu::noinline]] void callsWhatNeverReturns()
{
    throwTheStackSeen();
}

TEST (StackTrace, NamesACallerWhoseLastInstructionIsTheCall)
{
    juce::String stack;

    try
    {
        callsWhatNeverReturns();
    }
    catch (const StackSeen& seen)
    {
        stack = seen.stack;
    }

    const auto lines = frameLines (stack);
    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    const auto thrower = firstLineStartingWith (lines, module + ": throwTheStackSeen()");

    ASSERT_GE (thrower, 0) << lines.joinIntoString ("\n");
    EXPECT_EQ (firstLineStartingWith (lines, module + ": callsWhatNeverReturns()"), thrower + 1) << lines.joinIntoString ("\n");
}
