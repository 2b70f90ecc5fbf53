#include "grid/LedFrame.h"

#include "grid/LaunchpadProtocol.h"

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

namespace
{
    /** One lighting message under construction, F0 and F7 included. */
    class LightingMessageBuilder
    {
    public:
        LightingMessageBuilder (juce::MidiBuffer& destination, const LaunchpadModel& modelToAddress) noexcept
            : out (destination),
              header (launchpadSysExHeader (modelToAddress)),
              maxEntries (std::min (modelToAddress.maxSpecsPerMessage, LedFrame::maxEntriesPerMessage)) {}

        void add (int note, Rgb colour)
        {
            if (entries == 0)
                open();

            bytes[(size_t) length++] = lightingTypeRgb;
            bytes[(size_t) length++] = (std::uint8_t) note;
            bytes[(size_t) length++] = colour.red;
            bytes[(size_t) length++] = colour.green;
            bytes[(size_t) length++] = colour.blue;

            if (++entries == maxEntries)
                close();
        }

        /** Closes the open message, if it has at least one entry. */
        void finish()
        {
            if (entries > 0)
                close();
        }

        int messagesWritten() const noexcept { return messages; }

    private:
        void open() noexcept
        {
            length = 0;
            bytes[(size_t) length++] = 0xF0;

            for (auto b : header)
                bytes[(size_t) length++] = b;

            bytes[(size_t) length++] = lightingCommand;
        }

        void close()
        {
            bytes[(size_t) length++] = 0xF7;
            out.addEvent (bytes.data(), length, 0);
            ++messages;
            entries = 0;
        }

        static constexpr int maxBytes = 1 + 5 + 1 + LedFrame::maxEntriesPerMessage * 5 + 1;

        juce::MidiBuffer& out;
        const std::array<std::uint8_t, 5> header;
        const int maxEntries;
        std::array<std::uint8_t, maxBytes> bytes {};
        int length = 0;
        int entries = 0;
        int messages = 0;
    };
} // namespace

int LedFrame::renderChanges (juce::MidiBuffer& out, const LaunchpadModel& model)
{
    LightingMessageBuilder builder (out, model);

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
