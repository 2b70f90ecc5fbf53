#pragma once

#include "processor/MeterSource.h"

#include <map>
#include <string>
#include <vector>

/** The audio side as the engine sees it, with the audio thread left out: a
    test sets the choices, puts messages in the outbox as the audio thread
    would, and reads what the engine asked of it. */
struct FakeMeter : ledra::MeterSource
{
    FakeMeter() { outbox.reserve (outboxBound); }

    int intParameter (const char* id) const noexcept override
    {
        const auto found = choices.find (id);
        return found != choices.end() ? found->second : 0;
    }

    void setIntParameter (const char* id, int value) override { choices[id] = value; }
    void setDawActive (bool active) noexcept override { dawActive = active; }
    void requestFullFrame() noexcept override { fullFrameRequested = true; }
    void setLaunchpadModel (int index) noexcept override { modelIndex = index; }
    void takeAudioMessages (std::vector<ledra::PendingMidiMessage>& messages) override { outbox.swap (messages); }
    InputReport inputReport() const noexcept override { return input; }

    std::map<std::string, int> choices;
    bool dawActive = false;
    bool fullFrameRequested = false;
    int modelIndex = -1;
    InputReport input;
    std::vector<ledra::PendingMidiMessage> outbox;
};
