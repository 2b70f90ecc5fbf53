#pragma once

#include "midi/MidiDevices.h"

namespace ledra
{

/** The MIDI device lists as last checked. Listing devices is not free (on
    Linux every listing opens and closes a sequencer client that other MIDI
    programs see come and go), so the window checks a few times a second and
    everyone else reads the result. Message thread only. */
class MidiDeviceLists
{
public:
    explicit MidiDeviceLists (MidiDevices& devices);

    /** Lists the devices now; true when either list changed. */
    bool refresh();

    const juce::Array<juce::MidiDeviceInfo>& outputs() const noexcept { return outputList; }
    const juce::Array<juce::MidiDeviceInfo>& inputs() const noexcept { return inputList; }

    /** Grows by one with every change of the lists. */
    int generation() const noexcept { return changes; }

    static bool contains (const juce::Array<juce::MidiDeviceInfo>& list, const juce::MidiDeviceInfo& device);

private:
    MidiDevices& midiDevices;
    juce::Array<juce::MidiDeviceInfo> outputList, inputList;
    int changes = 0;
};

} // namespace ledra
