#include "grid/LedFrame.h"

#include <benchmark/benchmark.h>

using namespace ledra;

using ledra::LedFrame;

// Every pad changed: one 328-byte message.
static void BM_RenderChangesFullFrame (benchmark::State& state)
{
    LedFrame frame;
    juce::MidiBuffer out;
    out.ensureSize (4096);

    for (auto _ : state)
    {
        frame.invalidate();
        out.clear();
        benchmark::DoNotOptimize (frame.renderChanges (out, ledra::launchpadModel (0)));
    }
}
BENCHMARK (BM_RenderChangesFullFrame);

// Nothing changed: the common case of a steady signal.
static void BM_RenderChangesUnchangedFrame (benchmark::State& state)
{
    LedFrame frame;
    juce::MidiBuffer out;
    out.ensureSize (4096);
    frame.renderChanges (out, ledra::launchpadModel (0));

    for (auto _ : state)
    {
        out.clear();
        benchmark::DoNotOptimize (frame.renderChanges (out, ledra::launchpadModel (0)));
    }
}
BENCHMARK (BM_RenderChangesUnchangedFrame);
