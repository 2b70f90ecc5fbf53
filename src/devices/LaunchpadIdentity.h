#pragma once

#include "grid/LaunchpadModel.h"

#include <juce_core/juce_core.h>

namespace ledra
{

/** What a MIDI port's name says of the Launchpad behind it. The devices name
    their ports "<stem> MIDI", "<stem> DAW" (and on the Pro MK3 "<stem> DIN"),
    e.g. "LPX MIDI"; the platforms and bridges put more around that
    ("Launchpad X LPX MIDI", "MIDIOUT2 (LPX MIDI)", "lp:LPX MIDI", ALSA's
    names cut at 32 characters: "Launchpad Mini MK3 LPMiniMK3 MI"). */
struct PortIdentity
{
    int modelIndex = -1;       // a row of launchpadModels, or -1: no known model
    bool lightingPort = false; // the port that takes programmer mode and lighting

    /** The model's row, or the fallback's for a port of no known model. */
    const LaunchpadModel& model() const noexcept { return launchpadModel (modelIndex); }
};

PortIdentity identifyLaunchpadPort (const juce::String& portName);

/** "lp:LPX MIDI (Launchpad X)" for a model's lighting port; the name as it
    is otherwise. What the Launchpad chooser shows. */
juce::String launchpadPortLabel (const juce::String& portName);

} // namespace ledra
