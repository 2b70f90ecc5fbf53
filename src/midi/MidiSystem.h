#pragma once

#include "midi/JuceMidi.h"
#include "midi/MidiDevices.h"

#include <memory>

namespace ledra
{

/** Which MIDI the program uses, decided once at start: the ports of a JACK
    server when one runs (where the DAW and the Launchpad meet beside the
    audio), otherwise the system's own MIDI devices through JUCE. */
struct MidiSystem
{
    std::unique_ptr<JuceMidi> juceMidi; // set for the system's MIDI
    std::unique_ptr<MidiDevices> devices;

    /** The log line that says which one it is. */
    juce::String description;

    static MidiSystem choose();
};

} // namespace ledra
