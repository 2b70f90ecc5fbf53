#include "platform/CrashReport.h"

#include "platform/CrashPlatform.h"
#include "platform/Log.h"
#include "platform/MidiRing.h"
#include "platform/StackTrace.h"

namespace ledra
{

namespace
{
    // Room for the inbound ring's copy, prepared at start: the handler allocates nothing.
    MidiRing::Copy ringCopy;

    void addStackAndRing (void* context, CrashText& text) noexcept
    {
        std::uintptr_t frames[stacktrace::maxFrames];
        const auto count = stacktrace::crashFrames (context, frames, stacktrace::maxFrames);
        text.add ("Stack, innermost first:\r\n");

        for (int i = 0; i < count; ++i)
            stacktrace::describeFrame (i, frames[i], i > 0, text);

        copyMidiRing (ringCopy);
        MidiRing::describe (ringCopy, text, "\r\n");
    }
} // namespace

void makeCrashReport (int signalOrCode, const void* details, void* context, CrashText& text) noexcept
{
    if (const auto repeats = logRepeatsNotWritten(); repeats > 0)
    {
        crashplatform::addTimePrefix (text);
        text.add ("\xe2\x80\xa6 (repeated ").addDecimal ((std::uint64_t) repeats).add (" times)\r\n");
    }

    crashplatform::addTimePrefix (text);
    text.add ("*** FATAL CRASH *** ");
    crashplatform::addCause (signalOrCode, details, text);
    addStackAndRing (context, text);

    if (text.truncated())
    {
        // Room for the end, so a reader knows the report was cut and not torn.
        text.cutTo (text.size() > 64 ? text.size() - 64 : 0);
        text.add ("\r\n(report cut short)\r\n");
    }

    text.add ("*** END OF CRASH REPORT ***\r\n");
}

void armCrashReport()
{
    stacktrace::prepare();
    prepareThreadForCrashReport();
    crashplatform::install();
}

} // namespace ledra
