#include "processor/AppProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerSecond = 94; // one second of 512-sample blocks

/** One second of stereo music-like input: a tone under a beat-like envelope,
    so the picture keeps changing and frames are drawn. */
std::vector<juce::AudioBuffer<float>> makeSecond()
{
    std::vector<juce::AudioBuffer<float>> blocks;
    int n = 0;

    for (int b = 0; b < blocksPerSecond; ++b)
    {
        juce::AudioBuffer<float> block (2, blockSize);

        for (int i = 0; i < blockSize; ++i, ++n)
        {
            const double t = n / rate;
            const double beat = std::exp (-8.0 * std::fmod (t, 0.25));
            const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);
            block.setSample (0, i, (float) (0.9 * beat * tone));
            block.setSample (1, i, (float) (0.5 * beat * tone));
        }

        blocks.push_back (std::move (block));
    }

    return blocks;
}

float barePeakScan (const juce::AudioBuffer<float>& block)
{
    float peak = 0.0f;

    for (int c = 0; c < block.getNumChannels(); ++c)
    {
        const float* data = block.getReadPointer (c);

        for (int i = 0; i < block.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (data[i]));
    }

    return peak;
}
} // namespace

// processBlock with the default parameters (Center style, frames included)
// against a bare absolute-peak scan of the same buffers; "ratio" is the
// processing time over the scan time (target: at most 3).
static void BM_ProcessBlockVsPeakScan (benchmark::State& state)
{
    const auto source = makeSecond();
    ledra::AppProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> work (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<ledra::PendingMidiMessage> scratch;
    scratch.reserve (ledra::AppProcessor::outboxBound);

    using Clock = std::chrono::steady_clock;
    Clock::duration processing {}, scanning {};
    long frames = 0;

    for (auto _ : state)
    {
        for (const auto& block : source)
        {
            work.makeCopyOf (block, true);

            const auto t0 = Clock::now();
            processor.processBlock (work, midi);
            const auto t1 = Clock::now();
            benchmark::DoNotOptimize (barePeakScan (block));
            const auto t2 = Clock::now();

            processing += t1 - t0;
            scanning += t2 - t1;

            // drain the outbox as the window would
            const std::lock_guard<std::mutex> lock (processor.audioOutboxLock);
            frames += (long) processor.audioOutbox.size();
            processor.audioOutbox.swap (scratch);
            scratch.clear();
        }
    }

    const auto ns = [] (Clock::duration d)
    { return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (d).count(); };
    state.counters["process_ns_per_block"] = ns (processing) / ((double) state.iterations() * blocksPerSecond);
    state.counters["scan_ns_per_block"] = ns (scanning) / ((double) state.iterations() * blocksPerSecond);
    state.counters["ratio"] = ns (processing) / ns (scanning);
    state.counters["frames_per_second"] = (double) frames / (double) state.iterations();
}
BENCHMARK (BM_ProcessBlockVsPeakScan)->Unit (benchmark::kMillisecond);
