#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <immintrin.h>

using namespace ledra;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocksPerSecond = 94; // one second of 512-sample blocks

/** One second of music-like input: a tone under a beat-like envelope, each
    channel at its own level, so the picture keeps changing and frames are
    drawn. Stereo: beats every 0.25 s, as this benchmark has always played.
    More channels: each a little behind the one before, the beats 0.5 s
    apart so the meters fall below their held peaks (a hold hides a fall of
    one pad). */
std::vector<juce::AudioBuffer<float>> makeSecond (int channels)
{
    std::vector<juce::AudioBuffer<float>> blocks;
    int n = 0;

    for (int b = 0; b < blocksPerSecond; ++b)
    {
        juce::AudioBuffer<float> block (channels, blockSize);

        for (int i = 0; i < blockSize; ++i, ++n)
        {
            const double t = n / rate;
            const double tone = std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);

            for (int c = 0; c < channels; ++c)
            {
                const double beat = channels <= 2 ? std::exp (-8.0 * std::fmod (t, 0.25))
                                                  : std::exp (-8.0 * std::fmod (t + 0.06 * c, 0.5));
                block.setSample (c, i, (float) ((0.9 - 0.1 * c) * beat * tone));
            }
        }

        blocks.push_back (std::move (block));
    }

    return blocks;
}

/** The strongest fair baseline: the absolute peak of one channel with SSE,
    four accumulators wide, what any meter has to do at the least. */
float ssePeak (const float* data, int n) noexcept
{
    const __m128 mask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 a = _mm_setzero_ps(), b = a, c = a, d = a;
    int i = 0;

    for (; i + 16 <= n; i += 16)
    {
        a = _mm_max_ps (a, _mm_and_ps (_mm_loadu_ps (data + i), mask));
        b = _mm_max_ps (b, _mm_and_ps (_mm_loadu_ps (data + i + 4), mask));
        c = _mm_max_ps (c, _mm_and_ps (_mm_loadu_ps (data + i + 8), mask));
        d = _mm_max_ps (d, _mm_and_ps (_mm_loadu_ps (data + i + 12), mask));
    }

    a = _mm_max_ps (_mm_max_ps (a, b), _mm_max_ps (c, d));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, a);
    float peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));

    for (; i < n; ++i)
        peak = std::max (peak, std::abs (data[i]));

    return peak;
}
} // namespace

// processBlock (frames drawn and encoded) against the SSE peak scan of the
// same blocks, both timed in this run over one second of music-like blocks
// whose level changes with every block: two inputs in the default Center
// style, and eight in "Channels" with the peaks held. "ratio" is processing
// time over scanning time (target: at most 3).
static void BM_ProcessBlockVsSsePeakScan (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    const auto source = makeSecond (channels);
    ledra::AppProcessor processor;
    processor.setPlayConfigDetails (channels, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    if (channels > 2)
    {
        processor.setIntParameter (ParameterIds::meterStyle, channelsStyle);
        processor.setIntParameter (ParameterIds::peakHold, 1);
    }

    // processBlock clears what it is given: each pass gets fresh copies,
    // made outside the timed stretch.
    std::vector<juce::AudioBuffer<float>> work (source.size(), juce::AudioBuffer<float> (channels, blockSize));
    juce::MidiBuffer midi;
    std::vector<ledra::PendingMidiMessage> scratch;
    scratch.reserve (ledra::MeterSource::outboxBound);

    using Clock = std::chrono::steady_clock;
    Clock::duration processing {}, scanning {};
    long frames = 0, blocks = 0;
    float sink = 0.0f;

    for (auto _ : state)
    {
        for (size_t b = 0; b < source.size(); ++b)
            work[b].makeCopyOf (source[b], true);

        auto t0 = Clock::now();

        for (auto& block : work)
        {
            processor.processBlock (block, midi);

            // the engine drains the outbox on its ticks; here after every block
            processor.takeAudioMessages (scratch);
            frames += (long) scratch.size();
            scratch.clear();
        }

        auto t1 = Clock::now();

        for (const auto& block : source)
            for (int c = 0; c < channels; ++c)
                sink += ssePeak (block.getReadPointer (c), blockSize);

        auto t2 = Clock::now();
        processing += t1 - t0;
        scanning += t2 - t1;
        blocks += (long) source.size();
    }

    benchmark::DoNotOptimize (sink);
    const auto ns = [] (Clock::duration d) { return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (d).count(); };
    state.counters["process_ns_per_block"] = ns (processing) / (double) blocks;
    state.counters["scan_ns_per_block"] = ns (scanning) / (double) blocks;
    state.counters["ratio"] = ns (processing) / ns (scanning);
    state.counters["frames_per_second"] = (double) frames / (double) state.iterations();
}
BENCHMARK (BM_ProcessBlockVsSsePeakScan)->Arg (2)->Arg (8)->ArgName ("inputs")->Unit (benchmark::kMillisecond)->MinTime (2.0);
