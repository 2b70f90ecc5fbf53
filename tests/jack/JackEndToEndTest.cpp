// The main window on real audio: JUCE's device layer on a JACK server (dummy
// driver), a recording played into the program's inputs by a JACK file player,
// and the simulated Launchpad's meter columns compared with what an
// independent peak measurement of the same recording predicts.
#include "WindowFixture.h"
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"

#include <cmath>
#include <cstdlib>

using namespace ledra;

namespace
{
juce::String recordingPath, eightInputsPath;

struct Segment
{
    double start, length;
};

/** Peak of one channel over a stretch of the file, measured by sox. */
double soxPeak (const juce::String& file, double start, double length, int channel)
{
    juce::ChildProcess sox;
    const juce::StringArray args {"sox", file, "-n", "trim", juce::String (start, 3), juce::String (length, 3),
                                  "remix", juce::String (channel), "stat"};

    if (! sox.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1.0;

    const auto output = sox.readAllProcessOutput();
    double peak = 0.0;

    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("Maximum amplitude") || line.startsWith ("Minimum amplitude"))
            peak = std::max (peak, std::abs (line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue()));

    return peak;
}

/** Lit pads of an audio meter column for a peak, at the default sensitivity
    (the range runs from -23.4 dB, empty, to +12 dB, full). */
int predictedPads (double peak)
{
    if (peak <= 0.0)
        return 0;

    const double fraction = (20.0 * std::log10 (peak) + 23.4) / (12.0 + 23.4);

    if (fraction <= 0.0)
        return 0;

    return std::min (8, (int) std::ceil (8.0 * std::min (1.0, fraction)));
}

/** Sees the program's input blocks too: where the recording's sound began,
    and how much audio has come since, so that the segments are sampled by
    audio time however loaded the machine is. */
struct SoundProbe : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

        const long heard = samplesSinceSound.load();

        if (heard >= 0)
        {
            samplesSinceSound = heard + numSamples;
            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            for (int c = 0; c < numInputs; ++c)
            {
                if (std::abs (inputs[c][i]) > 1.0e-4f)
                {
                    samplesSinceSound = numSamples - i;
                    return;
                }
            }
        }
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<long> samplesSinceSound {-1};
};
} // namespace

struct JackEndToEnd : WindowFixture
{
    /** The window on the JACK server with a Launchpad plugged in; its audio
        device once it opens. */
    juce::AudioDeviceManager& openWindow()
    {
        lp = addLaunchpad ("lp-1");
        window = std::make_unique<AppWindow> (*devices);
        auto& deviceManager = window->getPluginHolder().deviceManager;
        opened = testenv::runUntil ([&] { return deviceManager.getCurrentAudioDevice() != nullptr; }, 10000);
        return deviceManager;
    }

    /** Chosen as the user would: the audio callbacks restart around it. */
    bool chooseLaunchpad()
    {
        devices->setDefaultOutput ("lp-1");
        return testenv::runUntil ([&] { return lp->mode() == sim::Launchpad::Mode::programmer && testenv::readLog().contains ("Launchpad takeover: body sent"); });
    }

    /** A recording played into the program's inputs by JACK's file player,
        with the probe counting the audio from its first sound. */
    bool play (const juce::String& file, SoundProbe& probe, juce::ChildProcess& player)
    {
        window->getPluginHolder().deviceManager.addAudioCallback (&probe);
        setenv ("JACK_PLAY_CONNECT_TO", "Ledra:in_%d", 1);
        return player.start (juce::StringArray {"jack-play", file}, 0);
    }

    std::shared_ptr<sim::Launchpad> lp;
    bool opened = false;
};

TEST_F (JackEndToEnd, LaunchpadColumnsFollowARecording)
{
    ASSERT_TRUE (juce::File (recordingPath).existsAsFile()) << recordingPath;

    auto& deviceManager = openWindow();
    ASSERT_TRUE (opened) << "no audio device opened";
    EXPECT_EQ (deviceManager.getCurrentAudioDeviceType(), "JACK");
    ASSERT_TRUE (chooseLaunchpad()) << "no takeover";

    // The recording's segments, each 1.5 s; sampled 1.1 s of audio into each.
    const Segment segments[] = {{0.0, 1.5}, {1.5, 1.5}, {3.0, 1.5}, {4.5, 1.5}, {6.0, 1.5}};
    SoundProbe probe;
    const double rate = deviceManager.getCurrentAudioDevice()->getCurrentSampleRate();
    juce::ChildProcess player;
    ASSERT_TRUE (play (recordingPath, probe, player));

    int compared = 0;

    for (const auto& segment : segments)
    {
        const auto sampleAt = (long) ((segment.start + 1.1) * rate);
        ASSERT_TRUE (testenv::runUntil ([&] { return probe.samplesSinceSound.load() >= sampleAt; },
                                        30000))
            << "the recording stopped arriving before " << segment.start << " s";

        const int left = lp->litPadsInColumn (3);
        const int right = lp->litPadsInColumn (4);
        const int expectedLeft = predictedPads (soxPeak (recordingPath, segment.start + 0.5, 1.0, 1));
        const int expectedRight = predictedPads (soxPeak (recordingPath, segment.start + 0.5, 1.0, 2));

        EXPECT_NEAR (left, expectedLeft, 1) << "segment at " << segment.start << " s\n"
                                            << lp->describeGrid();
        EXPECT_NEAR (right, expectedRight, 1) << "segment at " << segment.start << " s\n"
                                              << lp->describeGrid();
        ++compared;
    }

    player.waitForProcessToFinish (10000);
    player.kill();
    deviceManager.removeAudioCallback (&probe);
    EXPECT_EQ (compared, 5);
    EXPECT_EQ (lp->unparsedCount(), 0);
}

// Eight inputs, each its own column: the Launchpad shows what the level law
// gives for each input's peak, as sox measures it.
TEST_F (JackEndToEnd, ChannelsStyleShowsEachOfEightInputs)
{
    ASSERT_TRUE (juce::File (eightInputsPath).existsAsFile()) << eightInputsPath;

    auto& deviceManager = openWindow();
    ASSERT_TRUE (opened) << "no audio device opened";
    ASSERT_EQ (deviceManager.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 8)
        << "the server has eight capture ports; all eight are Ledra's inputs";

    window->getAppProcessor()->setIntParameter (ParameterIds::meterStyle, channelsStyle);
    ASSERT_TRUE (chooseLaunchpad()) << "no takeover";

    SoundProbe probe;
    const double rate = deviceManager.getCurrentAudioDevice()->getCurrentSampleRate();
    juce::ChildProcess player;
    ASSERT_TRUE (play (eightInputsPath, probe, player));

    // The tones are steady: sampled two seconds of audio in.
    ASSERT_TRUE (testenv::runUntil ([&] { return probe.samplesSinceSound.load() >= (long) (2.0 * rate); }, 30000))
        << "the tones stopped arriving";

    int expected[8] {};

    for (int c = 0; c < 8; ++c)
        expected[c] = predictedPads (soxPeak (eightInputsPath, 1.0, 2.0, c + 1));

    // Each input's column at its own height, at once (an earlier frame may
    // still be on its way): waited for as a whole.
    const auto heights = [&] {
        juce::String text;

        for (int c = 0; c < 8; ++c)
            text << lp->litPadsInColumn (c) << " ";

        return text;
    };

    juce::String wanted;

    for (int value : expected)
        wanted << value << " ";

    EXPECT_TRUE (testenv::runUntil ([&] { return heights() == wanted; }, 10000))
        << "wanted " << wanted << "got " << heights() << "\n"
        << lp->describeGrid();
    EXPECT_NE (wanted, "0 0 0 0 0 0 0 0 ") << "the tones were measured";

    player.kill();
    deviceManager.removeAudioCallback (&probe);
    EXPECT_EQ (lp->unparsedCount(), 0);
    EXPECT_TRUE (testenv::runUntil ([] { return testenv::readLog().contains ("Audio inputs: 8"); })) << "the log says how many inputs arrive";
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (argc > 1)
        recordingPath = argv[1];

    if (argc > 2)
        eightInputsPath = argv[2];

    const testenv::ScopedFreshHome home;
    testenv::ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
