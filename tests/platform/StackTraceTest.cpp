#include "platform/StackTrace.h"

#include <gtest/gtest.h>

#include <atomic>

// External linkage (Linux names only exported symbols) and kept out of line,
// with work after the call so it is not a tail call: a frame of its own.
[[gnu::noinline]] juce::String stackSeenFromANamedFunction()
{
    static std::atomic<int> calls {0};
    auto stack = describeStack();
    ++calls;
    return stack;
}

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
