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

} // namespace ledra
