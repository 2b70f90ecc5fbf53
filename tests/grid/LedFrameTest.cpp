#include "grid/LedFrame.h"
#include "TestEnvironment.h"
#include "grid/LaunchpadProtocol.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
std::vector<std::vector<juce::uint8>> render (LedFrame& frame)
{
    juce::MidiBuffer out;
    const int count = frame.renderChanges (out, ledra::launchpadModel (0));
    std::vector<std::vector<juce::uint8>> messages;

    for (const auto event : out)
        messages.emplace_back (event.data, event.data + event.numBytes);

    EXPECT_EQ (count, (int) messages.size());
    return messages;
}
} // namespace

TEST (LedFrame, ResetSetsTheDocumentedState)
{
    LedFrame frame;
    frame.framesPerSecond = 60.0f;
    frame.rateLimited = false;
    frame.setPad (1, 1, 0x1F);
    frame.sent.fill (3);
    frame.sampleCounter = 5;
    frame.reset();

    EXPECT_EQ (frame.framesPerSecond, 30.0f);
    EXPECT_TRUE (frame.rateLimited);
    EXPECT_EQ (frame.sampleCounter, 0.0);
    EXPECT_EQ (frame.samplesPerFrame, 0.0);

    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (frame.pads[(size_t) i], 0);
        EXPECT_EQ (frame.sent[(size_t) i], 0xFF);
    }
}

TEST (LedFrame, FullFrameAfterResetIsOne328ByteMessageInPadOrder)
{
    LedFrame frame;
    frame.setPad (0, 0, 0x1F);
    frame.setPad (7, 7, 0x7F);

    const auto messages = render (frame);
    ASSERT_EQ (messages.size(), 1u);
    const auto& m = messages[0];
    ASSERT_EQ (m.size(), 328u);
    EXPECT_EQ (std::vector<juce::uint8> (m.begin(), m.begin() + 7),
               (std::vector<juce::uint8> {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x03}));
    EXPECT_EQ (m.back(), 0xF7);

    for (int row = 0; row < 8; ++row)
    {
        for (int column = 0; column < 8; ++column)
        {
            const auto* e = m.data() + 7 + (row * 8 + column) * 5;
            EXPECT_EQ (e[0], 0x03);
            EXPECT_EQ (e[1], 81 + column - 10 * row);

            const bool lit = (row == 0 && column == 0) || (row == 7 && column == 7);

            if (! lit)
            {
                EXPECT_EQ (e[2], 0);
                EXPECT_EQ (e[3], 0);
                EXPECT_EQ (e[4], 0);
            }
        }
    }

    EXPECT_EQ (m[7 + 2], 127);          // red top-left
    EXPECT_EQ (m[7 + 63 * 5 + 3], 127); // green bottom-right
    EXPECT_EQ (frame.sent, frame.pads);
}

TEST (LedFrame, UnchangedFrameSendsNothing)
{
    LedFrame frame;
    render (frame);
    EXPECT_TRUE (render (frame).empty());

    frame.clear();
    EXPECT_TRUE (render (frame).empty());
}

TEST (LedFrame, SingleChangedPadIsThirteenBytes)
{
    LedFrame frame;
    render (frame);
    frame.setPad (7, 0, 0x3B);

    const auto messages = render (frame);
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0], (std::vector<juce::uint8> {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x03, 0x03, 0x0B, 93, 40, 0, 0xF7}));
}

TEST (LedFrame, CodesAreComparedNotColours)
{
    LedFrame frame;
    render (frame);
    frame.setPad (2, 2, 0x70); // dark, but a different code from 0

    const auto messages = render (frame);
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].size(), 13u);
    EXPECT_EQ (messages[0][9], 0);
}

TEST (LedFrame, InvalidateResendsEverything)
{
    LedFrame frame;
    render (frame);
    frame.invalidate();
    const auto messages = render (frame);
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].size(), 328u);
}

TEST (LedFrame, SetPadIgnoresCellsOutsideTheGrid)
{
    LedFrame frame;
    const auto before = frame.pads;

    for (auto [row, column] : {std::pair {-1, 0}, {0, -1}, {8, 0}, {0, 8}})
        frame.setPad (row, column, 0x1F);

    EXPECT_EQ (frame.pads, before);
}

TEST (LedFrame, SetPadByNoteMapsGridIndicesAndDropsButtons)
{
    LedFrame frame;
    const auto before = frame.pads;

    for (int note : {91, 89, 19, 10, 99, 0, 9, 255})
        frame.setPadByNote ((std::uint8_t) note, 0x1F);

    EXPECT_EQ (frame.pads, before);

    frame.setPadByNote (11, 0x1F);
    EXPECT_EQ (frame.pads[7 * 8 + 0], 0x1F);
    frame.setPadByNote (88, 0x2F);
    EXPECT_EQ (frame.pads[0 * 8 + 7], 0x2F);
    frame.setPadByNote (55, 0x3F);
    EXPECT_EQ (frame.pads[3 * 8 + 4], 0x3F);
}

TEST (LedFrame, AdmitFrameAt48kSixtyFramesAnd512SampleBlocks)
{
    LedFrame frame;
    frame.framesPerSecond = 60.0f;

    std::vector<int> admitted;
    const int blocks = 300;

    for (int block = 1; block <= blocks; ++block)
        if (frame.admitFrame (48000.0, 512))
            admitted.push_back (block);

    ASSERT_GE (admitted.size(), 8u);
    EXPECT_EQ (std::vector<int> (admitted.begin(), admitted.begin() + 8), (std::vector<int> {2, 4, 5, 7, 8, 10, 11, 13}));
    EXPECT_EQ (frame.samplesPerFrame, 800.0);
    EXPECT_NEAR ((double) admitted.size() / blocks, 0.64, 0.01);
}

TEST (LedFrame, AdmitFrameLetsEveryLongBlockThroughButOneFrameEach)
{
    LedFrame frame;
    frame.framesPerSecond = 60.0f;

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (frame.admitFrame (48000.0, 4096));

    // The surplus is kept, but never more than one frame period (800 samples).
    EXPECT_EQ (frame.sampleCounter, 800.0);

    LedFrame unlimited;
    unlimited.rateLimited = false;
    EXPECT_TRUE (unlimited.admitFrame (48000.0, 1));
    EXPECT_EQ (unlimited.sampleCounter, 0.0);
}

TEST (LedFrame, WarmFrameIntoReservedBufferAllocatesNothing)
{
    if (! testenv::AllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted in sanitizer builds";

    LedFrame frame;
    juce::MidiBuffer out;
    out.ensureSize (4096);

    // warm up
    frame.renderChanges (out, ledra::launchpadModel (0));
    out.clear();

    testenv::AllocationCounter counter;

    for (int i = 0; i < 100; ++i)
    {
        frame.invalidate();
        frame.setPad (i % 8, (i / 8) % 8, (PadCode) (0x10 * (1 + i % 7) + 0xF));
        frame.renderChanges (out, ledra::launchpadModel (0));
        out.clear();
    }

    EXPECT_EQ (counter.count(), 0);
}

TEST (LedFrame, LongBlocksThenShortOnesStillGiveSixtyFramesASecond)
{
    // A minute of 1024-sample blocks at 44.1 kHz (43 frames a second, every
    // block admitted), then 128-sample blocks: 60 frames a second from the
    // start, not a burst paid for by the long blocks' surplus.
    LedFrame frame;
    frame.framesPerSecond = 60.0f;
    const double rate = 44100.0;

    for (int block = 0; block < (int) (60 * rate / 1024); ++block)
        frame.admitFrame (rate, 1024);

    int admitted = 0;
    const int shortBlocksPerSecond = (int) (rate / 128);

    for (int block = 0; block < 10 * shortBlocksPerSecond; ++block)
        admitted += frame.admitFrame (rate, 128) ? 1 : 0;

    EXPECT_LE (admitted, 10 * 60 + 1);
    EXPECT_GE (admitted, 10 * 60 - 1);

    int firstSecond = 0;
    LedFrame again;
    again.framesPerSecond = 60.0f;

    for (int block = 0; block < 200; ++block)
        again.admitFrame (rate, 1024);

    for (int block = 0; block < shortBlocksPerSecond; ++block)
        firstSecond += again.admitFrame (rate, 128) ? 1 : 0;

    EXPECT_LE (firstSecond, 61) << "the first second after the switch";
}
