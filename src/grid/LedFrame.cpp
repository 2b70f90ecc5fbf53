#include "grid/LedFrame.h"

#include "grid/LaunchpadProtocol.h"
#include "grid/LightingMessage.h"

#include <algorithm>

namespace ledra
{

void LedFrame::reset() noexcept
{
    framesPerSecond = 30.0f;
    rateLimited = true;
    pads.fill (0);
    sent.fill (uncertainPad);
    sampleCounter = 0.0;
    samplesPerFrame = 0.0;
}

void LedFrame::clear() noexcept
{
    pads.fill (0);
}

void LedFrame::invalidate() noexcept
{
    sent.fill (uncertainPad);
}

void LedFrame::setPad (int row, int column, PadCode code) noexcept
{
    if (row < 0 || row >= gridSize || column < 0 || column >= gridSize)
        return;

    pads[(size_t) (row * gridSize + column)] = code;
}

void LedFrame::setPadByNote (std::uint8_t index, PadCode code) noexcept
{
    setPad (8 - index / 10, index % 10 - 1, code);
}

bool LedFrame::admitFrame (double sampleRate, int numSamples) noexcept
{
    if (! rateLimited)
        return true;

    samplesPerFrame = sampleRate / (double) framesPerSecond;
    sampleCounter += numSamples;

    if (sampleCounter >= samplesPerFrame)
    {
        // At most one frame period is kept over: a run of long blocks must
        // not buy a burst of frames once the blocks get short.
        sampleCounter = std::min (sampleCounter - samplesPerFrame, samplesPerFrame);
        return true;
    }

    return false;
}

int LedFrame::renderChanges (juce::MidiBuffer& out, const LaunchpadModel& model)
{
    LightingMessageBuilder<maxEntriesPerMessage> builder (out, model);

    for (int row = 0; row < gridSize; ++row)
    {
        for (int column = 0; column < gridSize; ++column)
        {
            const auto cell = (size_t) (row * gridSize + column);
            const auto code = pads[cell];

            if (code == sent[cell])
                continue;

            builder.add (padNote (row, column), padRgb (code));
            sent[cell] = code;
        }
    }

    builder.finish();
    return builder.messagesWritten();
}

} // namespace ledra
