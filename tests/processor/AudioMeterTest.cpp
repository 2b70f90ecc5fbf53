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

TEST_F (AudioMeter, MoreThanTwoChannelsTheBarStylesShowTwoAndAllAreSilenced)
{
    set (ParameterIds::meterStyle, (float) wideStyle);
    feed (0.5f, 0.25f, 2 * blockSize, 4);
    EXPECT_EQ (processor.levelMeter().channels[0].level.load(), 0.5f);
    EXPECT_EQ (processor.levelMeter().channels[1].level.load(), 0.25f);
    EXPECT_EQ (lastOutputPeak, 0.0f);

    // Wide: the first input on the left half, the second on the right.
    const auto& pads = processor.audioPicture().pads;
    EXPECT_NE (pads[7 * 8 + 0], 0);
    EXPECT_NE (pads[7 * 8 + 7], 0);
    EXPECT_EQ (pads[2 * 8 + 7], 0) << "the third input's 0.9 shows nowhere";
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
    set (ParameterIds::peakHold, 1.0f);
    juce::AudioBuffer<float> buffer (8, 512);
    juce::MidiBuffer midi;

    const auto process = [&] (int b) {
        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample (0, i, (b % 3) == 0 ? 0.9f : 0.05f);

            for (int c = 1; c < 8; ++c)
                buffer.setSample (c, i, (b % (c + 2)) == 0 ? 0.3f : 0.01f);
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

    for (int style = 0; style < 6; ++style)
    {
        run (5, style); // warm each style

        testenv::AllocationCounter counter;

        for (int b = 0; b < 300; ++b)
            process (b);

        EXPECT_EQ (counter.count(), 0) << "style " << style;
        clearOutbox();
    }
}

namespace
{
/** Pads lit for a peak at the default bounce: the range runs from -23.4 dB
    (empty) to +12 dB (full), eight pads, a pad lit once the level is
    inside its eighth. */
int padsForPeak (float peak)
{
    if (peak <= 0.0f)
        return 0;

    const double fraction = (20.0 * std::log10 ((double) peak) + 23.4) / 35.4;
    return fraction <= 0.0 ? 0 : std::min (8, (int) std::ceil (8.0 * fraction - 1.0e-9));
}

/** The picture of bars of these heights at positions 0.., as the Launchpad
    is turned: upright from the bottom, upside down from the top on the
    mirrored side, or lying, growing from the left (position = row) or from
    the right (position = row from the bottom). */
juce::String barsPicture (const std::vector<int>& heights, int orientation)
{
    char grid[64];
    std::fill (grid, grid + 64, '.');

    for (int position = 0; position < (int) heights.size(); ++position)
    {
        for (int k = 0; k < heights[(size_t) position]; ++k) // k-th pad from the base
        {
            int row = 0, col = 0;

            switch (orientation)
            {
                case 0:
                    row = 7 - k;
                    col = position;
                    break;
                case 1:
                    row = k;
                    col = 7 - position;
                    break;
                case 2:
                    row = position;
                    col = k;
                    break;
                default:
                    row = 7 - position;
                    col = 7 - k;
                    break;
            }

            grid[row * 8 + col] = '#';
        }
    }

    return juce::String (grid, 64);
}

juce::String litPicture (const LedFrame& frame)
{
    juce::String got;

    for (int i = 0; i < 64; ++i)
        got << (frame.pads[(size_t) i] != 0 ? "#" : ".");

    return got;
}

/** One block of steady levels, one per channel, through a processor whose
    input has that many channels. */
void feedChannels (AppProcessor& p, const std::vector<float>& levels, int samples = 2 * blockSize, int outputs = 2)
{
    const int inputs = (int) levels.size();
    p.setPlayConfigDetails (inputs, outputs, rate, samples);
    juce::AudioBuffer<float> buffer (std::max (inputs, outputs), samples);
    buffer.clear();

    for (int c = 0; c < inputs; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (i % 2 == 0 ? 1.0f : -1.0f) * levels[(size_t) c]);

    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace

// "Channels": one column per input, left to right, each at the height the
// level law gives its peak, turned as the Launchpad is.
TEST_F (AudioMeter, ChannelsStyleShowsEachInputInItsOwnColumn)
{
    const std::vector<float> levels {1.0f, 0.5f, 0.25f, 0.12f, 0.06f, 0.7f, 0.3f, 0.09f};

    for (const int inputs : {1, 2, 3, 8})
    {
        for (int orientation = 0; orientation < 4; ++orientation)
        {
            SCOPED_TRACE (juce::String (inputs) + " inputs, orientation " + juce::String (orientation));
            AppProcessor p;
            prepare (p);
            set (p, ParameterIds::meterStyle, (float) channelsStyle);
            set (p, ParameterIds::orientation, (float) orientation);
            set (p, ParameterIds::monoSum, 1.0f); // the two-channel styles' own: no effect here

            const std::vector<float> arriving (levels.begin(), levels.begin() + inputs);
            std::vector<int> heights;

            for (float level : arriving)
                heights.push_back (padsForPeak (level));

            feedChannels (p, arriving);
            EXPECT_EQ (litPicture (p.audioPicture()), barsPicture (heights, orientation));
            EXPECT_EQ (p.inputReport().channels, inputs);

            // The window's preview shows the same columns, upright.
            juce::String preview;

            for (auto code : p.uprightPicture())
                preview << (code != 0 ? "#" : ".");

            EXPECT_EQ (preview, barsPicture (heights, 0));
        }
    }
}

TEST_F (AudioMeter, ChannelsStyleTakesBoostAndBounceAsTheOtherStylesDo)
{
    set (ParameterIds::meterStyle, (float) channelsStyle);
    set (ParameterIds::boostDb, 12.0f);
    feedChannels (processor, {0.06f, 0.06f, 0.06f});
    // -24.4 dB lifted by 12 dB: -12.4 dB, three pads.
    EXPECT_EQ (litPicture (processor.audioPicture()), barsPicture ({3, 3, 3}, 0));

    set (ParameterIds::boostDb, 0.0f);
    set (ParameterIds::sensitivity, 80.0f); // the widest range: -32 dB to +12 dB
    feedFor (2000.0, 0.0f, 0.0f);
    feedChannels (processor, {0.06f, 0.06f, 0.06f});
    // -24.4 dB in a 44 dB range from -32 dB: 7.6 / 44 of eight pads, two lit.
    EXPECT_EQ (litPicture (processor.audioPicture()), barsPicture ({2, 2, 2}, 0));
}

// An input that goes away takes its column with it at once, and one that
// returns starts from silence; more than eight: the first eight shown.
TEST_F (AudioMeter, InputsComingAndGoingLeaveNoStaleColumn)
{
    set (ParameterIds::meterStyle, (float) channelsStyle);
    const std::vector<float> loud (8, 0.9f);
    feedChannels (processor, loud);
    EXPECT_EQ (litPicture (processor.audioPicture()), barsPicture (std::vector<int> (8, 6), 0));

    feedChannels (processor, {0.9f, 0.9f});
    EXPECT_EQ (litPicture (processor.audioPicture()), barsPicture ({6, 6}, 0));
    EXPECT_EQ (processor.levelMeter().channels[5].level.load(), 0.0f);

    feedChannels (processor, {0.9f, 0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ (litPicture (processor.audioPicture()), barsPicture ({6, 6}, 0)) << "no column comes back from before";

    // Twelve inputs: the first eight metered, every channel silenced.
    std::vector<float> twelve (12, 0.9f);
    twelve[8] = 1.0f;
    feedChannels (processor, twelve);
    EXPECT_EQ (litPicture (processor.audioPicture()), barsPicture (std::vector<int> (8, 6), 0));
    EXPECT_EQ (processor.inputReport().channels, 12);

    // None at all: nothing to show.
    feedChannels (processor, {}, 2 * blockSize, 2);
    EXPECT_EQ (litPicture (processor.audioPicture()), barsPicture ({}, 0));
    EXPECT_EQ (processor.inputReport().channels, 0);
}

TEST_F (AudioMeter, SamplesThatAreNotNumbersAreCountedOnce)
{
    EXPECT_EQ (processor.inputReport().nonFiniteBlocks, 0);
    feed (std::numeric_limits<float>::quiet_NaN(), 0.5f);
    feed (0.5f, std::numeric_limits<float>::infinity());
    feed (0.5f, 0.5f);
    EXPECT_EQ (processor.inputReport().nonFiniteBlocks, 2);
}

// Peak hold, on the audio's own clock: the top pad stays 1.5 s after the
// level fell below it, on the Launchpad and in the preview; off, it does not.
TEST_F (AudioMeter, PeakHoldKeepsTheTopPadOneAndAHalfSecondsOfAudio)
{
    for (const bool on : {true, false})
    {
        SCOPED_TRACE (on ? "hold on" : "hold off");
        AppProcessor p;
        prepare (p);
        set (p, ParameterIds::meterStyle, (float) leftStyle);
        set (p, ParameterIds::peakHold, on ? 1.0f : 0.0f);

        const auto block = [&p] (float level) {
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();

            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (0, i, level);

            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
        };

        for (int i = 0; i < 3; ++i) // six pads, drawn (a frame is at least 1/60 s of audio)
            block (1.0f);

        const int top = 8 - padsForPeak (1.0f);
        ASSERT_NE (p.audioPicture().pads[(size_t) (top * 8)], 0);

        // The level falls below the sixth pad within 60 ms (300 ms release);
        // 1.4 s of audio later the pad is still held.
        int blocks = 0;

        for (; blocks < 146; ++blocks)
            block (0.0f);

        EXPECT_LT (p.levelMeter().litRows (0), 2);
        EXPECT_EQ (p.audioPicture().pads[(size_t) (top * 8)] != 0, on);
        EXPECT_EQ (p.uprightPicture()[(size_t) (top * 8)] != 0, on) << "the preview shows it too";
        EXPECT_EQ (p.audioPicture().pads[(size_t) ((top + 1) * 8)], 0);

        // 1.6 s after the fall (at most 1.66 s of audio): gone.
        for (; blocks < 166; ++blocks)
            block (0.0f);

        EXPECT_EQ (p.audioPicture().pads[(size_t) (top * 8)], 0);
        EXPECT_EQ (p.uprightPicture()[(size_t) (top * 8)], 0);
    }
}
