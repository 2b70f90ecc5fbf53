// How MIDI systems on Linux spell a Launchpad Mini MK3's MIDI port, from
// their sources (PipeWire 0.3.65 spa/plugins/alsa/alsa-seq-bridge.c and
// pipewire-jack.c, a2jmidid 9 port.c, the kernel's USB MIDI names as the
// ALSA sequencer and JUCE list them): the part that stays when the device
// is plugged into another USB socket or the ALSA client numbers move on.
#include "midi/MidiPortNames.h"

#include <gtest/gtest.h>

using namespace ledra;

TEST (MidiPortNames, WhatStaysWhenTheDeviceMovesToAnotherSocket)
{
    struct Case
    {
        const char* what;
        const char* name;
        const char* stable;
    };

    const Case cases[] = {
        {"PipeWire's bridge, the card's long name with its USB path",
         "Midi-Bridge:Focusrite - Novation Launchpad Mini MK3 at usb-0000:00:14-0-2- full speed:(playback_1) Launchpad Mini MK3 LPMiniMK3 MI",
         "Midi-Bridge:(playback_1) Launchpad Mini MK3 LPMiniMK3 MI"},
        {"the same device in another socket",
         "Midi-Bridge:Focusrite - Novation Launchpad Mini MK3 at usb-0000:00:14-0-4-1- full speed:(playback_1) Launchpad Mini MK3 LPMiniMK3 MI",
         "Midi-Bridge:(playback_1) Launchpad Mini MK3 LPMiniMK3 MI"},
        {"PipeWire's bridge without long names",
         "Midi-Bridge:Launchpad Mini MK3:(playback_1) Launchpad Mini MK3 LPMiniMK3 MI",
         "Midi-Bridge:(playback_1) Launchpad Mini MK3 LPMiniMK3 MI"},
        {"PipeWire's bridge, the other direction",
         "Midi-Bridge:Launchpad Mini MK3:(capture_1) Launchpad Mini MK3 LPMiniMK3 MI",
         "Midi-Bridge:(capture_1) Launchpad Mini MK3 LPMiniMK3 MI"},
        {"PipeWire's bridge, a card with a device number",
         "Midi-Bridge:Launchpad Mini MK3 0:(playback_2) Launchpad Mini MK3 LPMiniMK3 DA",
         "Midi-Bridge:(playback_2) Launchpad Mini MK3 LPMiniMK3 DA"},
        {"a2jmidid, with the ALSA client number",
         "a2j:Launchpad Mini MK3 [28] (playback): Launchpad Mini MK3 LPMiniMK3 MI",
         "a2j:Launchpad Mini MK3 (playback): Launchpad Mini MK3 LPMiniMK3 MI"},
        {"a2jmidid after a replug, under another number",
         "a2j:Launchpad Mini MK3 [32] (playback): Launchpad Mini MK3 LPMiniMK3 MI",
         "a2j:Launchpad Mini MK3 (playback): Launchpad Mini MK3 LPMiniMK3 MI"},
        {"a2jmidid told to leave the numbers out",
         "a2j:Launchpad Mini MK3 (playback): Launchpad Mini MK3 LPMiniMK3 MI",
         "a2j:Launchpad Mini MK3 (playback): Launchpad Mini MK3 LPMiniMK3 MI"},
        {"the ALSA sequencer's own name, as JUCE lists it", "Launchpad Mini MK3 LPMiniMK3 MI", "Launchpad Mini MK3 LPMiniMK3 MI"},
        {"a JACK client's port", "lp:LPMiniMK3 MIDI In", "lp:LPMiniMK3 MIDI In"},
        {"brackets that are no client number", "synth:Bank [A] (playback): out", "synth:Bank [A] (playback): out"},
        {"a name that only looks like the bridge's", "app:port:(capture_x) name", "app:port:(capture_x) name"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (stablePortName (c.name), juce::String (c.stable)) << c.what;
}

// The two directions of one device's port, as each system names them.
TEST (MidiPortNames, TheTwoSidesOfOneDevicePort)
{
    const struct
    {
        const char* output;
        const char* input;
        bool same;
    } cases[] = {
        {"Launchpad X LPX MIDI", "Launchpad X LPX MIDI", true}, // ALSA: one name
        {"lp:LPX MIDI", "lp:LPX MIDI", true},                   // a JACK port pair
        {"MIDIOUT2 (LPX MIDI)", "MIDIIN2 (LPX MIDI)", true},    // WinMM's second port
        {"LPX MIDI", "LPX MIDI", true},                         // WinMM's first
        {"LPX MIDI In", "LPX MIDI Out", true},                  // CoreMIDI: the device's In is our output
        {"lp:LPX MIDI In", "lp:LPX MIDI Out", true},            // JACK ports listed alone
        {"a2j:Launchpad X [28] (playback): Launchpad X LPX MIDI", "a2j:Launchpad X [28] (capture): Launchpad X LPX MIDI", true},
        {"Midi-Bridge:Launchpad X at usb-0000:00:14.0-2, full speed:(playback_1) Launchpad X LPX MIDI",
         "Midi-Bridge:Launchpad X at usb-0000:00:14.0-2, full speed:(capture_1) Launchpad X LPX MIDI", true},
        {"MIDIOUT2 (LPX MIDI)", "MIDIIN3 (LPX DAW)", false},
        {"LPX MIDI", "LPX DAW", false},
        {"Launchpad X LPX MIDI", "Launchpad Mini MK3 LPMiniMK3 MI", false},
        {"", "", true},
        {"", "LPX MIDI", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSameDevicePort (c.output, c.input), c.same) << c.output << " / " << c.input;
}
