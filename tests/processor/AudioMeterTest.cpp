#include "TestEnvironment.h"
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480; // 10 ms

class AudioMeter : public ::testing::Test
{
protected:
    AudioMeter() { prepare(); }

    static void prepare (AppProcessor& p, double fs = rate, int block = blockSize)
    {
        p.setRateAndBufferSizeDetails (fs, block);
        p.prepareToPlay (fs, block);
    }

    static void set (AppProcessor& p, const char* id, float value)
    {
        auto* parameter = p.parameterState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void prepare (double fs = rate, int block = blockSize) { prepare (processor, fs, block); }
    void set (const char* id, float value) { set (processor, id, value); }

    /** One block with a constant value per channel. */
    void feed (float left, float right, int samples = blockSize, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int i = 0; i < samples; ++i)
        {
            buffer.setSample (0, i, left);

            if (channels > 1)
                buffer.setSample (1, i, right);

            for (int c = 2; c < channels; ++c)
                buffer.setSample (c, i, 0.9f);
        }

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        lastOutputPeak = 0.0f;

        for (int c = 0; c < channels; ++c)
            lastOutputPeak = std::max (lastOutputPeak, buffer.getMagnitude (c, 0, samples));
    }

    /** Constant blocks for about this many milliseconds. */
    void feedFor (double milliseconds, float left, float right)
    {
        const int blocks = (int) std::lround (milliseconds / 1000.0 * rate / blockSize);

        for (int b = 0; b < blocks; ++b)
            feed (left, right);
    }

    /** A full-scale block whose picture differs from those of the two blocks
        before it (frames are admitted at most two blocks apart). */
    void feedChangingPicture (int block)
    {
        set (ParameterIds::meterStyle, (float) (block % 3));
        feed (1.0f, 1.0f);
    }

    size_t outboxSize() { return processor.waitingAudioMessages(); }

    /** What the engine takes, as it takes it: by swapping. */
    std::vector<PendingMidiMessage> takeOutbox()
    {
        std::vector<PendingMidiMessage> taken;
        taken.reserve (MeterSource::outboxBound);
        processor.takeAudioMessages (taken);
        return taken;
    }

    void clearOutbox() { takeOutbox(); }

    AppProcessor processor;
    float lastOutputPeak = 0.0f;
};
} // namespace

TEST_F (AudioMeter, FullScaleThenSilenceFallsWithThe300msRelease)
{
    feed (1.0f, 1.0f);
    EXPECT_FLOAT_EQ (processor.levelMeter().channels[0].level.load(), 1.0f);
    EXPECT_EQ (processor.levelMeter().column (0)[2], 0x3F); // six pads lit
    EXPECT_EQ (processor.levelMeter().column (0)[1], 0);

    feedFor (300.0, 0.0f, 0.0f);
    EXPECT_NEAR (processor.levelMeter().channels[0].level.load(), 0.3679f, 0.002f);

    const auto column = processor.levelMeter().column (0);
    EXPECT_EQ (column[4], 0x5F); // four pads lit
    EXPECT_EQ (column[3], 0);
    EXPECT_EQ (lastOutputPeak, 0.0f);
}

TEST_F (AudioMeter, ClosedFormReleaseMatchesTheSampleBySampleLoop)
{
    for (int samples : {1, 7, 64, 480, 512, 4096})
    {
        // A peak above the follower sets it: the release starts from 0.8.
        const float c = processor.levelMeter().releaseCoeff.load();
        feed (0.8f, 0.0f, 1);
        feed (0.05f, 0.0f, samples);

        float loop = 0.8f;

        for (int i = 0; i < samples; ++i)
            loop += (0.05f - loop) * c;

        EXPECT_NEAR (processor.levelMeter().channels[0].level.load(), loop, 2e-6f * std::max (1.0f, (float) samples / 512.0f))
            << samples << " samples";
    }
}

TEST_F (AudioMeter, BoostLiftsTheSignalAndZeroAppliesNoGain)
{
    const float minus60 = 0.001f;
    set (ParameterIds::boostDb, 48.0f);
    feed (minus60, minus60);
    EXPECT_NEAR (20.0f * std::log10 (processor.levelMeter().channels[0].level.load()), -12.0f, 0.01f);
    EXPECT_EQ (processor.levelMeter().column (0)[5], 0x6F); // three pads
    EXPECT_EQ (processor.levelMeter().column (0)[4], 0);

    AppProcessor plain;
    prepare (plain);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, 0.123456f);
    juce::MidiBuffer midi;
    plain.processBlock (buffer, midi);
    EXPECT_EQ (plain.levelMeter().channels[0].level.load(), 0.123456f);
}

TEST_F (AudioMeter, MonoSumOfOppositeChannelsIsSilence)
{
    set (ParameterIds::monoSum, 1.0f);
    feed (1.0f, -1.0f);
    EXPECT_EQ (processor.levelMeter().channels[0].level.load(), 0.0f);
    EXPECT_EQ (processor.levelMeter().channels[1].level.load(), 0.0f);

    set (ParameterIds::monoSum, 0.0f);
    feed (1.0f, -1.0f);
    EXPECT_EQ (processor.levelMeter().channels[1].level.load(), 1.0f);
}

TEST_F (AudioMeter, MonoSumIsTheAverageOfTheTwoChannels)
{
    set (ParameterIds::monoSum, 1.0f);
    feed (1.0f, 0.5f);
    EXPECT_FLOAT_EQ (processor.levelMeter().channels[0].level.load(), 0.75f);
    EXPECT_FLOAT_EQ (processor.levelMeter().channels[1].level.load(), 0.75f);
}

TEST_F (AudioMeter, SecondPrepareWithTheSameStyleKeepsThe80msRelease)
{
    EXPECT_FLOAT_EQ (processor.levelMeter().releaseCoeff.load(), LevelMeter::coefficient (rate, 300.0f));
    prepare();
    EXPECT_FLOAT_EQ (processor.levelMeter().releaseCoeff.load(), LevelMeter::coefficient (rate, 80.0f));

    feed (1.0f, 1.0f);
    feedFor (80.0, 0.0f, 0.0f);
    EXPECT_NEAR (processor.levelMeter().channels[0].level.load(), 0.3679f, 0.005f);

    set (ParameterIds::meterStyle, 3.0f); // another style restores 300 ms
    feed (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (processor.levelMeter().releaseCoeff.load(), LevelMeter::coefficient (rate, 300.0f));
}

TEST_F (AudioMeter, SensitivityMovesTheFloor)
{
    EXPECT_NEAR (processor.levelMeter().floorDb.load(), -23.4f, 1e-4f);
    set (ParameterIds::sensitivity, 80.0f);
    feed (0.0f, 0.0f);
    EXPECT_NEAR (processor.levelMeter().floorDb.load(), -32.0f, 1e-4f);
    set (ParameterIds::sensitivity, 175.0f);
    feed (0.0f, 0.0f);
    EXPECT_NEAR (processor.levelMeter().floorDb.load(), 8.85f, 1e-4f);
    EXPECT_EQ (processor.levelMeter().topDb.load(), 12.0f);
}

TEST_F (AudioMeter, DawOwnershipSilencesAndFreezes)
{
    feed (0.5f, 0.25f);
    clearOutbox();

    processor.setDawActive (true);
    feedFor (500.0, 1.0f, 1.0f);
    EXPECT_EQ (lastOutputPeak, 0.0f);
    EXPECT_EQ (outboxSize(), 0u);
    EXPECT_EQ (processor.levelMeter().channels[0].level.load(), 0.5f);
    EXPECT_EQ (processor.levelMeter().channels[1].level.load(), 0.25f);
}

TEST_F (AudioMeter, MoreThanTwoChannelsMeasureTwoAndSilenceAll)
{
    feed (0.5f, 0.25f, blockSize, 4);
    EXPECT_EQ (processor.levelMeter().channels[0].level.load(), 0.5f);
    EXPECT_EQ (processor.levelMeter().channels[1].level.load(), 0.25f);
    EXPECT_EQ (lastOutputPeak, 0.0f);
}

TEST_F (AudioMeter, EmptyBlocksOnlyCountTowardTheGate)
{
    feed (0.5f, 0.5f);
    const double counter = processor.audioPicture().sampleCounter;
    feed (1.0f, 1.0f, 0);
    EXPECT_EQ (processor.levelMeter().channels[0].level.load(), 0.5f);
    EXPECT_EQ (processor.audioPicture().sampleCounter, counter);
}

TEST_F (AudioMeter, NonFiniteSamplesDoNotStickInTheMeter)
{
    feed (std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isfinite (processor.levelMeter().channels[0].level.load()));
    EXPECT_TRUE (std::isfinite (processor.levelMeter().channels[1].level.load()));
    feed (0.5f, 0.5f);
    EXPECT_EQ (processor.levelMeter().channels[0].level.load(), 0.5f);
    EXPECT_EQ (processor.levelMeter().channels[1].level.load(), 0.5f);
}

TEST_F (AudioMeter, StylesAndOrientationsPlaceTheColumns)
{
    struct Case
    {
        int style, orientation, channels;
        const char* picture;
    };

    // Channel 0 at full scale lights six pads, channel 1 at -12 dB three.
    const Case cases[] = {
        {0, 0, 2, "........"
                  "........"
                  "#......."
                  "#......."
                  "#......."
                  "##......"
                  "##......"
                  "##......"},
        {0, 1, 2, "......##"
                  "......##"
                  "......##"
                  ".......#"
                  ".......#"
                  ".......#"
                  "........"
                  "........"},
        {1, 2, 2, "........"
                  "........"
                  "........"
                  "######.."
                  "###....."
                  "........"
                  "........"
                  "........"},
        {2, 3, 2, ".....###"
                  "..######"
                  "........"
                  "........"
                  "........"
                  "........"
                  "........"
                  "........"},
        {3, 0, 2, "........"
                  "........"
                  "####...."
                  "####...."
                  "####...."
                  "########"
                  "########"
                  "########"},
        {1, 0, 1, "........"
                  "........"
                  "...#...."
                  "...#...."
                  "...#...."
                  "...#...."
                  "...#...."
                  "...#...."},
        {3, 0, 1, "........"
                  "........"
                  "####...."
                  "####...."
                  "####...."
                  "####...."
                  "####...."
                  "####...."},
        {2, 0, 2, "........"
                  "........"
                  "......#."
                  "......#."
                  "......#."
                  "......##"
                  "......##"
                  "......##"},
    };

    for (const auto& c : cases)
    {
        AppProcessor p;
        prepare (p);
        set (p, ParameterIds::meterStyle, (float) c.style);
        set (p, ParameterIds::orientation, (float) c.orientation);

        juce::AudioBuffer<float> buffer (c.channels, 2 * blockSize);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (0, i, 1.0f);

            if (c.channels > 1)
                buffer.setSample (1, i, 0.2512f);
        }

        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        juce::String got;

        for (int i = 0; i < 64; ++i)
            got << (p.audioPicture().pads[(size_t) i] != 0 ? "#" : ".");

        EXPECT_EQ (got, juce::String (c.picture)) << "style " << c.style << " orientation " << c.orientation
                                                  << " channels " << c.channels;
    }
}

TEST_F (AudioMeter, LeftStyleTurnedPutsTheRedTopPadInTheBottomRow)
{
    set (ParameterIds::meterStyle, 0.0f);
    set (ParameterIds::orientation, 1.0f);
    set (ParameterIds::boostDb, 12.0f); // full column
    feed (1.0f, 0.0f);
    feed (1.0f, 0.0f);
    EXPECT_EQ (processor.audioPicture().pads[7 * 8 + 7], 0x1F);
    EXPECT_EQ (processor.audioPicture().pads[0 * 8 + 7], 0x7F);
}

TEST_F (AudioMeter, FramesReachTheOutboxAtMostSixtyPerSecond)
{
    int messages = 0;

    for (int b = 0; b < 100; ++b) // one second
    {
        feedChangingPicture (b);
        messages += (int) outboxSize();
        clearOutbox();
    }

    EXPECT_EQ (messages, 60);
}

TEST_F (AudioMeter, SteadySignalCostsNothingAfterItsFirstFrame)
{
    feedFor (100.0, 0.5f, 0.5f);
    clearOutbox();

    feedFor (100.0, 0.5f, 0.5f);
    EXPECT_EQ (outboxSize(), 0u);

    processor.requestFullFrame();
    feedFor (20.0, 0.5f, 0.5f);
    const auto taken = takeOutbox();
    ASSERT_EQ (taken.size(), 1u);
    EXPECT_EQ (taken[0].size, 328);
    EXPECT_FALSE (processor.isFullFrameRequested());
}

TEST_F (AudioMeter, UndrainedOutboxStaysBounded)
{
    for (int b = 0; b < 3000; ++b)
    {
        feedChangingPicture (b);
        ASSERT_LE (outboxSize(), MeterSource::outboxBound);
    }

    EXPECT_GE (processor.outboxCapacity(), MeterSource::outboxBound);
}

TEST_F (AudioMeter, DroppedBacklogIsFollowedByAFullFrame)
{
    // Nobody drains: a backlog builds up to the bound, of frames nobody will see.
    int b = 0;

    while (outboxSize() < MeterSource::outboxBound && b < 1000)
        feedChangingPicture (b++);

    ASSERT_EQ (outboxSize(), MeterSource::outboxBound);
    const auto backlogged = outboxSize();

    while (outboxSize() >= backlogged && b < 2000)
        feedChangingPicture (b++);

    for (int more = 0; more < 6; ++more)
        feedChangingPicture (b++);

    const auto taken = takeOutbox();
    ASSERT_FALSE (taken.empty());
    ASSERT_LT (taken.size(), backlogged) << "the old backlog was kept";
    EXPECT_EQ (taken.front().size, 328) << "the first frame after the drop is whole";
}

TEST_F (AudioMeter, WarmProcessBlockAllocatesNothing)
{
    if (! testenv::AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    set (ParameterIds::boostDb, 6.0f);
    set (ParameterIds::monoSum, 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    const auto process = [&] (int b) {
        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample (0, i, (b % 3) == 0 ? 0.9f : 0.05f);
            buffer.setSample (1, i, 0.3f);
        }

        processor.processBlock (buffer, midi);
    };

    auto run = [&] (int blocks, int style) {
        set (ParameterIds::meterStyle, (float) style);

        for (int b = 0; b < blocks; ++b)
        {
            process (b);

            if (b % 4 == 0) // the window drains now and then, by swapping
            {
                std::vector<PendingMidiMessage> scratch;
                scratch.reserve (MeterSource::outboxBound);
                processor.takeAudioMessages (scratch);
            }
        }
    };

    run (50, 1);
    run (50, 4);

    for (int style = 0; style < 5; ++style)
    {
        run (5, style); // warm each style

        testenv::AllocationCounter counter;

        for (int b = 0; b < 300; ++b)
            process (b);

        EXPECT_EQ (counter.count(), 0) << "style " << style;
        clearOutbox();
    }
}
