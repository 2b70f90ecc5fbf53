#include "platform/CrashReport.h"
#include "TestEnvironment.h"
#include "platform/Log.h"
#include "platform/MidiRing.h"
#include "platform/StackTrace.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csetjmp>
#include <csignal>
#endif

using namespace ledra;

namespace
{
char reportStorage[96 * 1024];
CrashText report (reportStorage, sizeof (reportStorage));
long allocationsWhileReporting = -1;

#if JUCE_WINDOWS
// A fault's context as the exception filter gets it, captured in a function
// of ours (MinGW has no structured exception handling to catch a real one;
// the real program's crashes are tested whole, under Wine too).
[[gnu::noinline]] void reportFromHere()
{
    CONTEXT context {};
    RtlCaptureContext (&context);
    EXCEPTION_RECORD record {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<void*> (context.Rip);
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = 1;
    EXCEPTION_POINTERS pointers {&record, &context};

    const testenv::AllocationCounter counter;
    makeCrashReport ((int) record.ExceptionCode, &record, &pointers, report);
    allocationsWhileReporting = counter.count();
}

const char* const faultingFunction = "(anonymous namespace)::reportFromHere()";
#else
sigjmp_buf afterTheFault;

void reportAndLeave (int signal, siginfo_t* info, void* context)
{
    {
        const testenv::AllocationCounter counter;
        makeCrashReport (signal, info, context, report);
        allocationsWhileReporting = counter.count();
    }

    siglongjmp (afterTheFault, 1);
}

// A real null write in a function of ours, the handler called as the kernel calls it.
[[gnu::noinline]] void writeThroughNull (volatile int* target)
{
    *target = 42;
}

void reportFromHere()
{
    struct sigaction action
    {
    }, previous {};
    action.sa_sigaction = reportAndLeave;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset (&action.sa_mask);
    sigaction (SIGSEGV, &action, &previous);

    // Read at run time, so the compiler makes no copy of the function for null.
    static volatile int* volatile nowhere = nullptr;

    if (sigsetjmp (afterTheFault, 1) == 0)
        writeThroughNull (nowhere);

    sigaction (SIGSEGV, &previous, nullptr);
}

const char* const faultingFunction = "(anonymous namespace)::writeThroughNull(int volatile*)";
#endif
} // namespace

TEST (CrashReport, NamesTheFaultingFunctionCarriesTheRingAndUsesNoHeap)
{
    armCrashReport();

    for (int i = 0; i < 300; ++i)
        recordInboundMidi (juce::MidiMessage (0xD0, i & 0x7F)); // meter messages, the last 256 kept

    const juce::uint8 query[] = {0x00, 0x00, 0x66, 0x14, 0x00};
    recordInboundMidi (juce::MidiMessage::createSysExMessage (query, (int) sizeof (query)));

    reportFromHere();

    const auto text = juce::String::fromUTF8 (report.data(), (int) report.size());
    juce::StringArray lines;
    lines.addLines (text.trimEnd());
    ASSERT_GE (lines.size(), 5) << text;

    EXPECT_TRUE (lines[0].substring (14).startsWith ("*** FATAL CRASH *** ")) << lines[0];
#if JUCE_WINDOWS
    EXPECT_TRUE (lines[0].contains ("EXCEPTION_ACCESS_VIOLATION at 0x")) << lines[0];
#else
    EXPECT_TRUE (lines[0].contains ("SIGSEGV (address not mapped) at 0x0 on thread \"")) << lines[0];
#endif
    EXPECT_EQ (lines[1], "Stack, innermost first:");

    const auto module = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    EXPECT_TRUE (lines[2].startsWith ("0: " + module + ": " + faultingFunction + " + 0x")) << text;

    // The ring: the newest 256 of the 301 messages, oldest first, the query last.
    const auto ring = lines.indexOf ("MIDI ring (last 256 of 301 inbound):");
    ASSERT_GT (ring, 2) << text;
    EXPECT_TRUE (lines[ring + 1].endsWith ("  d0 2d")) << lines[ring + 1]; // message 45
    EXPECT_TRUE (lines[ring + 256].endsWith ("  f0 00 00")) << lines[ring + 256];
    EXPECT_EQ (lines[ring + 257], "*** END OF CRASH REPORT ***");
    EXPECT_EQ (lines.size(), ring + 258);

    bool sawTestBody = false;

    for (int i = 3; i < ring; ++i)
        sawTestBody |= lines[i].contains (module + ": CrashReport_NamesTheFaultingFunctionCarriesTheRingAndUsesNoHeap_Test::TestBody()");

    EXPECT_TRUE (sawTestBody) << text;

    if (testenv::AllocationCounter::available())
    {
        EXPECT_EQ (allocationsWhileReporting, 0);
    }
}

TEST (CrashReport, StartsWithTheRepeatsTheLogHasNotWrittenYet)
{
    auto logger = std::make_unique<TrimmableFileLogger> (getLogFile(), "banner", 131072);
    juce::Logger::setCurrentLogger (logger.get());

    for (int i = 0; i < 6; ++i)
        logLine ("MCU handshake answered");

    armCrashReport();
    reportFromHere();
    juce::Logger::setCurrentLogger (nullptr);

    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (report.data(), (int) report.size()));
    ASSERT_GE (lines.size(), 2);
    EXPECT_EQ (lines[0].substring (14), juce::String::fromUTF8 ("\xe2\x80\xa6 (repeated 5 times)"));
    EXPECT_TRUE (lines[1].substring (14).startsWith ("*** FATAL CRASH *** ")) << lines[1];
}
