// Latency from the event at the device layer to the Launchpad:
//  - audio: the program on a private JACK server; a JACK client plays a step
//    in level into its input; timed from the audio callback whose input
//    carries the step (a second callback on the same device sees it) to the
//    simulated Launchpad receiving the pad that shows it;
//  - DAW: a Mackie Control meter message, timed from the platform's MIDI
//    input thread taking it to the Launchpad receiving the pad.
// Every step must arrive (one that never does fails the run). Target for the
// 99th percentile: one frame period (1/60 s) + one timer tick (8 ms) + one
// audio block (512 samples at 48 kHz).
//
//   ledra_latency [--steps N]
#include "BenchWindow.h"
#include "JackTestServer.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace ledra;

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

/** Plays silence or a steady level into the program's input, on JACK. */
class StepPlayer
{
public:
    StepPlayer()
    {
        jack_status_t status {};
        client = jack_client_open ("step-player", JackNoStartServer, &status);

        if (client == nullptr)
            return;

        port = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, process, this);
        jack_activate (client);
    }

    ~StepPlayer()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool connectTo (const char* input) { return client != nullptr && jack_connect (client, jack_port_name (port), input) == 0; }

    std::atomic<float> level {0.0f};

private:
    static int process (jack_nframes_t frames, void* arg)
    {
        auto& player = *static_cast<StepPlayer*> (arg);
        auto* out = static_cast<float*> (jack_port_get_buffer (player.port, frames));
        const float value = player.level.load();

        for (jack_nframes_t i = 0; i < frames; ++i)
            out[i] = (i % 2) == 0 ? value : -value;

        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
};

/** A second callback on the program's audio device: sees each input block in
    the same callback as the processor, and notes when sound starts. */
struct StepProbe : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

        const bool sound = numInputs > 0 && juce::FloatVectorOperations::findMaximum (inputs[0], numSamples) > 0.01f;

        if (sound && ! wasSound)
            soundAt = nowMs();

        wasSound = sound;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<double> soundAt {0.0};
    bool wasSound = false;
};

struct Stats
{
    double median, p99, max;
};

Stats statsOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto at = [&values] (double q) { return values[(size_t) std::min<double> ((double) values.size() - 1, q * (double) values.size())]; };
    return {at (0.5), at (0.99), values.back()};
}

/** Runs the message loop until the condition holds; false after the limit
    (which only a lost step reaches). */
bool runUntil (const std::function<bool()>& condition, double limitMs = 5000.0)
{
    const double deadline = nowMs() + limitMs;

    while (! condition())
    {
        if (nowMs() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    int steps = 100;

    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--steps")
            steps = juce::String (argv[i + 1]).getIntValue();

    jacktest::Server server (512); // a JACK server of this run's own, 512-sample blocks

    if (! server.start())
    {
        std::printf ("latency: no JACK server: cannot measure\n");
        return 1;
    }

    auto launchpad = std::make_shared<TimedLaunchpad>();
    BenchWindow bench ("=== latency ===", launchpad, "Latency Port");
    auto& deviceManager = bench.window->getPluginHolder().deviceManager;

    if (! runUntil ([&] { return deviceManager.getCurrentAudioDevice() != nullptr; },
                    10000.0) ||
        deviceManager.getCurrentAudioDeviceType() != "JACK")
    {
        std::printf ("latency: the program opened no JACK audio device: cannot measure\n");
        return 1;
    }

    const double rate = deviceManager.getCurrentAudioDevice()->getCurrentSampleRate();
    const int block = deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples();
    StepProbe probe;
    deviceManager.addAudioCallback (&probe);
    StepPlayer player;

    if (! player.connectTo ("Ledra:in_1"))
    {
        std::printf ("latency: cannot play into the program's input: cannot measure\n");
        return 1;
    }

    runUntil ([&] { return launchpad->mode() == sim::Launchpad::Mode::programmer && testenv::readLog().contains ("Launchpad takeover: body sent"); });

    std::vector<double> audioLatencies, dawLatencies;
    int lost = 0;
    juce::Random random (1);

    // Audio: silence, then a level that lights the bottom pad of the left
    // column (-20 dB at the default range), then silence until it is dark.
    for (int s = 0; s < steps; ++s)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (random.nextInt (20));
        probe.soundAt = 0.0;
        player.level = 0.1f;

        if (! runUntil ([&] { return probe.soundAt.load() > 0.0 && launchpad->litAt.load() >= probe.soundAt.load(); }))
            ++lost;
        else
            audioLatencies.push_back (launchpad->litAt.load() - probe.soundAt.load());

        player.level = 0.0f;
        runUntil ([&] { return launchpad->pad (7, 3).isDark(); });
    }

    // DAW: strip 0 jumps to full scale; its top pad (red) is watched. The
    // message's time is when the platform's MIDI thread took it.
    bench.setParameter (ledra::ParameterIds::mode, 1.0f);
    runUntil ([&] { return bench.port.input->isListening(); });
    launchpad->watchRow = 0;
    launchpad->watchColumn = 0;

    for (int s = 0; s < steps; ++s)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (random.nextInt (10));
        bench.port.input->send ({0xD0, 0x0D});
        const double takenAt = bench.platform.lastDeliveryMs();

        if (! runUntil ([&] { return launchpad->litAt.load() >= takenAt; }))
            ++lost;
        else
            dawLatencies.push_back (launchpad->litAt.load() - takenAt);

        bench.port.input->send ({0xD0, 0x00});
        runUntil ([&] {
                      bench.port.input->send ({0xD0, 0x00}); // fresh data while it falls
                      return launchpad->pad (0, 0).isDark(); });
    }

    // A button: BANK right (the right arrow), timed from the platform's MIDI
    // thread taking the press to the host's port receiving the surface's note.
    std::vector<double> buttonLatencies;

    for (int s = 0; s < steps; ++s)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (random.nextInt (10));
        const auto heard = bench.port.output->messages().size();
        launchpad->press (94);
        const double takenAt = bench.platform.lastDeliveryMs();

        if (! runUntil ([&] { return bench.port.output->messages().size() > heard; }))
            ++lost;
        else
            buttonLatencies.push_back (bench.port.output->lastReceivedMs.load() - takenAt);

        launchpad->release (94);
        runUntil ([&] { return bench.port.output->messages().size() > heard + 1; });
    }

    deviceManager.removeAudioCallback (&probe);

    // From the rule, not from the program: 1/60 s, the 8 ms tick, one block;
    // a press, the tick and the JACK period it then waits for.
    const double target = 1000.0 / 60.0 + 8.0 + 1000.0 * block / rate;
    const double buttonTarget = 8.0 + 1000.0 * block / rate;
    bool ok = lost == 0;

    for (auto [name, values] : {std::pair {"audio", &audioLatencies}, std::pair {"daw", &dawLatencies}, std::pair {"button", &buttonLatencies}})
    {
        const double limit = values == &buttonLatencies ? buttonTarget : target;
        if (values->empty())
        {
            std::printf ("%s: no step arrived: cannot measure\n", name);
            ok = false;
            continue;
        }

        const auto stats = statsOf (*values);
        std::printf ("%s: steps=%d median_ms=%.2f p99_ms=%.2f max_ms=%.2f target_p99_ms=%.1f %s\n", name, (int) values->size(),
                     stats.median, stats.p99, stats.max, limit, stats.p99 <= limit ? "ok" : "OVER");
        ok = ok && stats.p99 <= limit;
    }

    std::printf ("block=%d rate=%.0f lost_steps=%d unparsed=%d\n", block, rate, lost, launchpad->unparsedCount());
    return ok && launchpad->unparsedCount() == 0 ? 0 : 1;
}
