#pragma once

#include <juce_core/juce_core.h>

namespace ledra
{

/** The part of a MIDI port's name that stays when the same device comes back
    plugged into another USB socket, or after the ALSA client numbers moved
    on: PipeWire's ALSA bridge puts the card's USB path in its JACK ports'
    names ("Midi-Bridge:<card> at usb-0000:00:14.0-2, full speed:(playback_1)
    <port>") and a2jmidid the ALSA client number ("a2j:<card> [28]
    (playback): <port>"); both are left out. Other names are returned as
    they are. */
juce::String stablePortName (const juce::String& portName);

/** True when an output and an input of these names are one device's port
    in its two directions, as the platforms and bridges name the two sides:
    WinMM's "MIDIOUT2 (LPX MIDI)" and "MIDIIN2 (LPX MIDI)", CoreMIDI's
    "… In" and "… Out", the bridges' "(playback)" and "(capture)" sides
    (a2jmidid; PipeWire's "(playback_1)" and "(capture_1)"). Where both
    sides have the same name (ALSA, a JACK port pair) they are the same. */
bool isSameDevicePort (const juce::String& outputName, const juce::String& inputName);

} // namespace ledra
