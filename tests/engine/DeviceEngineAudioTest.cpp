#include "EngineFixture.h"
#include "LaunchpadMessages.h"

#include <thread>

using namespace ledra;

namespace
{
using testmsg::onePad;

using Colour = sim::Launchpad::Colour;
} // namespace

using DeviceEngineAudio = EngineFixture;

TEST_F (DeviceEngineAudio, OutboxMessagesAreSentInOrder)
{
    const auto launchpad = startWithLaunchpad();
    meter.outbox.push_back (onePad (55, 10));
    meter.outbox.push_back (onePad (55, 20));

    tick();
    EXPECT_EQ (launchpad->led (55).red, 20);
    EXPECT_TRUE (meter.outbox.empty());

    // The outbox the audio thread now fills never needs to grow.
    EXPECT_GE (meter.outbox.capacity(), MeterSource::outboxBound);
    tick();
    EXPECT_GE (meter.outbox.capacity(), MeterSource::outboxBound);
}

TEST_F (DeviceEngineAudio, WithoutALaunchpadTheOutboxIsLeftAlone)
{
    startEngine();
    meter.outbox.push_back (onePad (55, 10));
    tick (10);
    EXPECT_EQ (meter.outbox.size(), 1u);
}

// A throwing driver is an explicit test choice: no platform throws on send.
TEST_F (DeviceEngineAudio, AFailedSendAsksTheAudioPathForAWholeFrame)
{
    auto launchpad = startWithLaunchpad();
    for (int i = 0; i < 7; ++i)
        meter.outbox.push_back (onePad (11, i));

    meter.fullFrameRequested = false;
    launchpad->throwOnSend = true;
    const int start = lines().size();

    EXPECT_NO_THROW (tick());
    EXPECT_TRUE (meter.fullFrameRequested) << "the lost messages' pads count as shown";
    EXPECT_EQ (linesSince (start),
               juce::StringArray (juce::String::fromUTF8 ("ERROR: MIDI send failed in audio mode \xe2\x80\x94 device may have disconnected (queue depth: 7)")));
}

TEST_F (DeviceEngineAudio, ThreadedAudioPictureReachesTheLaunchpad)
{
    auto& p = useRealProcessor();
    const auto launchpad = startWithLaunchpad();
    setChoice (ledra::ParameterIds::meterStyle, 2);  // Right
    setChoice (ledra::ParameterIds::orientation, 2); // Left to Right

    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);

    std::atomic<bool> done {false};

    // The audio thread: half a second of full scale left, -12 dB right.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 47; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                buffer.setSample (0, i, (i % 2) == 0 ? 1.0f : -1.0f);
                buffer.setSample (1, i, (i % 2) == 0 ? 0.2512f : -0.2512f);
            }

            p.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        done = true; });

    while (! done)
    {
        tick();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    audio.join();
    tick (5);

    // Right style, turned a quarter clockwise: channel 0 along row 6 from the
    // left, channel 1 along row 7.
    EXPECT_EQ (launchpad->pad (6, 0), (Colour {0, 127, 0})) << launchpad->describeGrid();
    EXPECT_EQ (launchpad->pad (6, 5), (Colour {127, 55, 0}));
    EXPECT_TRUE (launchpad->pad (6, 6).isDark());
    EXPECT_EQ (launchpad->pad (7, 2), (Colour {68, 127, 0}));
    EXPECT_TRUE (launchpad->pad (7, 3).isDark());
    EXPECT_EQ (launchpad->litPadCount(), 9);
}

// What the audio input brings is said once: the number of inputs when it
// changes, and samples that are not numbers the first time only.
TEST_F (DeviceEngineAudio, TheInputCountAndSamplesThatAreNotNumbersAreSaidOnce)
{
    startEngine();
    const int start = lines().size();
    const auto said = [&] (const juce::String& prefix) {
        int count = 0;

        for (const auto& line : linesSince (start))
            count += line.startsWith (prefix) ? 1 : 0;

        return count;
    };

    const auto reportFor3s = [this] (int channels, int nonFiniteBlocks) {
        meter.input = {channels, nonFiniteBlocks};
        tick (3 * DeviceEngine::ratePeriodTicks);
    };

    reportFor3s (12, 1);
    reportFor3s (12, 40);
    EXPECT_EQ (said ("Audio inputs: 12, the first 8 metered"), 1);
    EXPECT_EQ (said ("WARNING: audio input: samples that are not numbers"), 1);

    reportFor3s (2, 40);
    reportFor3s (0, 40);
    EXPECT_EQ (said ("Audio inputs: 2"), 1);
    EXPECT_EQ (said ("Audio inputs: none"), 1);
    EXPECT_EQ (said ("WARNING: audio input"), 1);
}
