// Latency: in one process with the simulated Launchpad and the main window
// running on its own timers, the time from the audio block that carries a
// step in level (or from the Mackie Control meter message) to the Launchpad
// receiving the pad that shows it. Reports the median, the 99th percentile
// and the maximum of each, against the target: one frame period (16.7 ms)
// plus one timer tick (8 ms) plus one audio block (10.7 ms at 512 samples).
//
//   ledra_latency [--steps N]
#include "BenchWindow.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** A Launchpad that notes when a watched pad lights up. */
class TimedLaunchpad : public sim::Launchpad
{
public:
    void receive (const juce::MidiMessage& message) override
    {
        sim::Launchpad::receive (message);
        const bool lit = ! pad (watchRow.load(), watchColumn.load()).isDark();

        if (lit && ! wasLit)
            litAt = nowMs();

        wasLit = lit;
    }

    std::atomic<int> watchRow {7}, watchColumn {3};
    std::atomic<double> litAt {0.0};
    bool wasLit = false;
};

struct Stats
{
    double median, p99, max;
};

Stats statsOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto at = [&values] (double q)
    { return values[(size_t) std::min<double> ((double) values.size() - 1, q * (double) values.size())]; };
    return {at (0.5), at (0.99), values.back()};
}

/** Runs the message loop until the watched pad lit after since, or a timeout. */
double waitForPad (TimedLaunchpad& lp, double since)
{
    const double deadline = nowMs() + 1000.0;

    while (nowMs() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        if (lp.litAt.load() >= since)
            return lp.litAt.load() - since;
    }

    return -1.0;
}

void waitDark (TimedLaunchpad& lp, int row, int column)
{
    const double deadline = nowMs() + 3000.0;

    while (nowMs() < deadline && ! lp.pad (row, column).isDark())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}
} // namespace

int main (int argc, char** argv)
{
    int steps = 200;

    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--steps")
            steps = juce::String (argv[i + 1]).getIntValue();

    auto launchpad = std::make_shared<TimedLaunchpad>();
    BenchWindow bench ("=== latency ===", launchpad, "Latency Port");
    auto& processor = bench.processor();
    auto& port = bench.port;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    // Audio: blocks at real-time pace; the level steps from silence to one
    // lit pad (-20 dB) and back, the bottom pad of the left column is watched.
    std::atomic<bool> running {true};
    std::atomic<bool> loud {false};
    std::atomic<double> stepSubmittedAt {0.0};

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto next = std::chrono::steady_clock::now();
        bool wasLoud = false;

        while (running)
        {
            const bool isLoud = loud.load();
            buffer.clear();

            if (isLoud)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (0, i, (i % 2) == 0 ? 0.1f : -0.1f);

            if (isLoud && ! wasLoud)
                stepSubmittedAt = nowMs();

            wasLoud = isLoud;
            processor.processBlock (buffer, midi);
            next += std::chrono::microseconds (10667);
            std::this_thread::sleep_until (next);
        } });

    std::vector<double> audioLatencies, dawLatencies;
    juce::Random random (1);

    for (int s = 0; s < steps; ++s)
    {
        // wait a random part of a frame so the step lands anywhere in it
        juce::MessageManager::getInstance()->runDispatchLoopUntil (random.nextInt (20));
        stepSubmittedAt = 0.0;
        loud = true;

        while (stepSubmittedAt.load() == 0.0)
            std::this_thread::yield();

        const double latency = waitForPad (*launchpad, stepSubmittedAt.load());

        if (latency >= 0.0)
            audioLatencies.push_back (latency);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        loud = false;
        waitDark (*launchpad, 7, 3);
    }

    // DAW: strip 0 jumps to full scale; its top pad (red) is watched.
    bench.setParameter (ledra::ParameterIds::mode, 1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    launchpad->watchRow = 0;
    launchpad->watchColumn = 0;

    for (int s = 0; s < steps; ++s)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (random.nextInt (10));
        const double sentAt = nowMs();
        port.input->send ({0xD0, 0x0D});
        const double latency = waitForPad (*launchpad, sentAt);

        if (latency >= 0.0)
            dawLatencies.push_back (latency);

        port.input->send ({0xD0, 0x00});
        waitDark (*launchpad, 0, 0);
        // keep the meter data fresh while it falls
        port.input->send ({0xD0, 0x00});
    }

    running = false;
    audio.join();

    const double target = 1000.0 / 60.0 + AppWindow::timerIntervalMs + 512.0 / 48.0;
    bool ok = true;

    for (auto [name, values] : {std::pair {"audio", &audioLatencies}, std::pair {"daw", &dawLatencies}})
    {
        if (values->size() < (size_t) steps * 9 / 10)
        {
            std::printf ("%s: only %d of %d steps arrived\n", name, (int) values->size(), steps);
            ok = false;
            continue;
        }

        const auto stats = statsOf (*values);
        std::printf ("%s: steps=%d median_ms=%.2f p99_ms=%.2f max_ms=%.2f target_p99_ms=%.1f %s\n", name, (int) values->size(),
                     stats.median, stats.p99, stats.max, target, stats.p99 <= target ? "ok" : "OVER");
        ok = ok && stats.p99 <= target;
    }

    std::printf ("unparsed=%d\n", launchpad->unparsedCount());
    return ok && launchpad->unparsedCount() == 0 ? 0 : 1;
}
