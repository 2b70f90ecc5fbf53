// Soak: the main window with simulated devices runs both meter paths for a
// long time, with DAW traffic at a high rate and audio frames at real-time
// pace, switching modes now and then. It reports the process's memory at the
// start and the end, the log size (never above its cap) and the number of
// messages the simulated Launchpad could not parse (must be 0).
//
//   ledra_soak [--seconds N] [--switch-every N] [--daw-only] [--meter-rate N] [--peak-hold]
//
// With --daw-only it stays in MCU mode the whole time (used to measure the
// program's CPU use under DAW traffic).
#include "BenchWindow.h"
#include "processor/ParameterIds.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

using namespace ledra;

namespace
{
long readStatusKb (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::atol (line.c_str() + std::strlen (field));

    return -1;
}

struct Options
{
    int seconds = 600;
    int switchEvery = 30;
    int meterRate = 250; // meter messages a second for each strip
    bool dawOnly = false;
    bool peakHold = false;
};

Options parse (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--seconds" && i + 1 < argc)
            options.seconds = juce::String (argv[++i]).getIntValue();
        else if (arg == "--switch-every" && i + 1 < argc)
            options.switchEvery = juce::String (argv[++i]).getIntValue();
        else if (arg == "--daw-only")
            options.dawOnly = true;
        else if (arg == "--peak-hold")
            options.peakHold = true;
        else if (arg == "--meter-rate" && i + 1 < argc)
            options.meterRate = std::max (1, juce::String (argv[++i]).getIntValue());
    }

    return options;
}

} // namespace

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);
    auto launchpad = std::make_shared<sim::Launchpad> (false); // no message history: memory is measured
    BenchWindow bench ("=== soak ===", launchpad, "Soak Port");
    auto& processor = bench.processor();
    auto& port = bench.port;
    bench.setParameter (ledra::ParameterIds::meterStyle, 4.0f);

    if (options.dawOnly)
        bench.setParameter (ledra::ParameterIds::mode, 1.0f);

    if (options.peakHold)
        bench.setParameter (ledra::ParameterIds::peakHold, 1.0f);

    std::atomic<bool> running {true};
    std::atomic<long> dawMessages {0}, audioBlocks {0};

    // The DAW: all eight strips moving, each sending meterRate messages a
    // second (2000 in all by default), with overloads and record-arms now and then.
    std::thread daw ([&] {
        int n = 0;

        while (running)
        {
            for (int strip = 0; strip < 8; ++strip)
            {
                const int level = (int) (6.5 + 6.5 * std::sin (n * 0.05 + strip));
                port.input->send ({ 0xD0, (strip << 4) | level });
            }

            if (n % 50 == 0)
                port.input->send ({ 0xD0, ((n / 50 % 8) << 4) | (n % 100 == 0 ? 14 : 15) });

            if (n % 300 == 0)
                port.input->send ({ 0x90, n / 300 % 8, (n / 300) % 2 == 0 ? 0x7F : 0x00 });

            dawMessages += 8;
            ++n;
            std::this_thread::sleep_for (std::chrono::microseconds (1000000 / options.meterRate));
        } });

    // The audio device: 512-sample blocks at 48 kHz, a beat-like signal.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto next = std::chrono::steady_clock::now();
        long sample = 0;

        while (running)
        {
            for (int i = 0; i < 512; ++i, ++sample)
            {
                const double t = (double) sample / 48000.0;
                const float v = (float) (std::exp (-6.0 * std::fmod (t, 0.5)) * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, 0.5f * v);
            }

            processor.processBlock (buffer, midi);
            ++audioBlocks;
            next += std::chrono::microseconds (10667);
            std::this_thread::sleep_until (next);
        } });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = [start] { return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0; };

    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000); // warm up
    const long startRss = readStatusKb ("VmRSS:");
    const long startPeak = readStatusKb ("VmHWM:");
    juce::int64 largestLog = getLogFile().getSize();
    int switches = 0;

    std::printf ("soak: %d s, %s\n", options.seconds, options.dawOnly ? "MCU mode only" : "switching modes");
    std::printf ("%8s %10s %10s %10s %12s %10s\n", "time_s", "rss_kb", "peak_kb", "log_bytes", "daw_msgs", "blocks");

    while (elapsed() < options.seconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
        largestLog = std::max (largestLog, getLogFile().getSize());
        const int second = (int) elapsed();

        if (! options.dawOnly && options.switchEvery > 0 && second / options.switchEvery > switches)
        {
            ++switches;
            bench.setParameter (ledra::ParameterIds::mode, switches % 2 == 1 ? 1.0f : 0.0f);
        }

        if (second % 30 == 0)
            std::printf ("%8d %10ld %10ld %10lld %12ld %10ld\n", second, readStatusKb ("VmRSS:"), readStatusKb ("VmHWM:"),
                         (long long) getLogFile().getSize(), dawMessages.load(), audioBlocks.load());

        std::fflush (stdout);
    }

    running = false;
    daw.join();
    audio.join();

    const long endRss = readStatusKb ("VmRSS:");
    const long endPeak = readStatusKb ("VmHWM:");
    const int unparsed = launchpad->unparsedCount();
    const int lighting = launchpad->lightingMessageCount();

    // Flat memory: the resident size at the end within 10 % (and 4 MB) of the start.
    const bool flat = endRss <= startRss + startRss / 10 + 4096;
    std::printf ("\nresult: seconds=%d rss_start_kb=%ld rss_end_kb=%ld peak_start_kb=%ld peak_end_kb=%ld "
                 "largest_log_bytes=%lld log_cap_bytes=%lld launchpad_messages=%d unparsed=%d mode_switches=%d memory_flat=%s\n",
                 options.seconds, startRss, endRss, startPeak, endPeak, (long long) largestLog, (long long) DeviceEngine::logSizeCap,
                 lighting, unparsed, switches, flat ? "yes" : "no");

    const bool ok = unparsed == 0 && largestLog <= DeviceEngine::logSizeCap && flat;
    std::printf ("%s\n", ok ? "soak ok" : "soak FAILED");
    return ok ? 0 : 1;
}
