#pragma once

#include "grid/PendingMidiMessage.h"

#include <vector>

namespace ledra
{

/** The audio meter as the device engine drives it, from the message thread:
    the musician's choices it follows, and the Launchpad messages of the
    audio picture, which the audio thread publishes. */
class MeterSource
{
public:
    /** Messages the audio thread keeps for the engine; both sides reserve this room. */
    static constexpr size_t outboxBound = 16;

    virtual ~MeterSource() = default;

    /** What the audio input brought, as the audio thread last saw it. */
    struct InputReport
    {
        int channels = 0;        // input channels arriving (the first eight are metered)
        int nonFiniteBlocks = 0; // blocks with a sample that was not a number, read as silence
    };

    virtual InputReport inputReport() const noexcept = 0;

    /** A choice (mode, style, orientation) as an integer; 0 when there is no such parameter. */
    virtual int intParameter (const char* id) const noexcept = 0;

    /** Sets a choice as the window's controls do: the window shows it and
        it is kept with the settings. */
    virtual void setIntParameter (const char* id, int value) = 0;

    /** While the DAW path owns the Launchpad, the audio thread draws nothing. */
    virtual void setDawActive (bool active) noexcept = 0;

    /** The Launchpad's picture is not known (a takeover, a lost send, a
        change of source): the next audio frame goes out whole. */
    virtual void requestFullFrame() noexcept = 0;

    /** The Launchpad's model (a row of launchpadModels), whose bytes the
        audio frames use from the next frame on. */
    virtual void setLaunchpadModel (int modelIndex) noexcept = 0;

    /** Moves the messages the audio thread published into messages, which
        must be empty; the two vectors swap storage, so neither side ever
        needs to grow one. */
    virtual void takeAudioMessages (std::vector<PendingMidiMessage>& messages) = 0;
};

} // namespace ledra
