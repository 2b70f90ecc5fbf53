#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace ledra
{

/** The default MIDI output as JUCE's device manager keeps it in its stored
    setup: the attributes "defaultMidiOutput" (the name) and
    "defaultMidiOutputDevice" (the identifier) of the DEVICESETUP element. */

/** The output a stored setup names; empty when none (or no setup). */
juce::MidiDeviceInfo storedDefaultOutput (const juce::XmlElement* setup);

/** Names this output in the setup; an empty one removes the attributes. */
void storeDefaultOutput (juce::XmlElement& setup, const juce::MidiDeviceInfo& output);

} // namespace ledra
