#include "WindowFixture.h"

#include <thread>

namespace
{
/** A lighting message for one pad, as the audio path produces. */
ledra::PendingMidiMessage onePad (int note, int red)
{
    const juce::uint8 bytes[] = {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x03, 0x03, (juce::uint8) note, (juce::uint8) red, 0, 0, 0xF7};
    ledra::PendingMidiMessage message;
    message.store (bytes, (int) sizeof (bytes));
    return message;
}

using Colour = sim::Launchpad::Colour;
} // namespace

using AudioOutput = WindowFixture;

TEST_F (AudioOutput, SendsAtMostTwentyPerTick)
{
    const auto launchpad = startWithLaunchpad();
    const int before = launchpad->sendCount.load();

    for (int i = 0; i < 25; ++i)
        window->audioQueue.push_back (onePad (11 + i % 8, i));

    window->renderAudioTick();
    EXPECT_EQ (launchpad->sendCount.load() - before, 20);
    EXPECT_EQ (window->audioQueue.size(), 5u);
    EXPECT_EQ (window->audioSentCount, 20);

    window->renderAudioTick();
    EXPECT_EQ (window->audioQueue.size(), 0u);
    EXPECT_EQ (window->audioSentCount, 25);
    EXPECT_EQ (launchpad->led (11).red, 24); // the last one sent wins
    EXPECT_EQ (launchpad->led (18).red, 23);
}

TEST_F (AudioOutput, OutboxMessagesAreSentInOrder)
{
    const auto launchpad = startWithLaunchpad();
    {
        auto& p = processor();
        const std::lock_guard<std::mutex> lock (p.audioOutboxLock);
        p.audioOutbox.push_back (onePad (55, 10));
        p.audioOutbox.push_back (onePad (55, 20));
    }

    window->renderAudioTick();
    EXPECT_EQ (launchpad->led (55).red, 20);
    EXPECT_TRUE (processor().audioOutbox.empty());
    EXPECT_GE (processor().audioOutbox.capacity(), ledra::AppProcessor::outboxBound);
    EXPECT_GE (window->outboxScratch.capacity(), ledra::AppProcessor::outboxBound);
}

TEST_F (AudioOutput, WithoutALaunchpadTheOutboxIsLeftAlone)
{
    startWindow();
    {
        auto& p = processor();
        const std::lock_guard<std::mutex> lock (p.audioOutboxLock);
        p.audioOutbox.push_back (onePad (55, 10));
    }

    tick (10);
    EXPECT_EQ (processor().audioOutbox.size(), 1u);
    EXPECT_TRUE (window->audioQueue.empty());
}

// A throwing driver is an explicit test choice: no platform throws on send.
TEST_F (AudioOutput, FailedSendDropsTheQueueAndAsksForAFullFrame)
{
    auto launchpad = startWithLaunchpad();

    for (int i = 0; i < 7; ++i)
        window->audioQueue.push_back (onePad (11, i));

    processor().fullFrameRequested = false;
    window->audioSentCount = 3;
    launchpad->throwOnSend = true;
    const int start = lines().size();

    EXPECT_NO_THROW (window->renderAudioTick());
    EXPECT_TRUE (window->audioQueue.empty());
    EXPECT_EQ (window->audioSentCount, 3);
    EXPECT_TRUE (processor().fullFrameRequested.load());
    EXPECT_EQ (linesSince (start),
               juce::StringArray (juce::String::fromUTF8 ("ERROR: MIDI send failed in audio mode \xe2\x80\x94 device may have disconnected (queue depth: 7)")));
}

TEST_F (AudioOutput, ThreadedAudioPictureReachesTheLaunchpad)
{
    const auto launchpad = startWithLaunchpad();
    setParameter (ledra::ParameterIds::meterStyle, 2.0f);  // Right
    setParameter (ledra::ParameterIds::orientation, 2.0f); // Left to Right

    auto& p = processor();
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);

    std::atomic<bool> done {false};

    // The audio thread: half a second of full scale left, -12 dB right.
    std::thread audio ([&]
                       {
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
    EXPECT_GT (window->audioSentCount + 0, 0);
}
