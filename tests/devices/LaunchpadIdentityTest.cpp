// What a port's name says of the Launchpad behind it, as each platform and
// bridge spells the devices' own port names ("LPX MIDI", "LPX DAW", ...).
#include "devices/LaunchpadIdentity.h"

#include <gtest/gtest.h>

using namespace ledra;

TEST (LaunchpadIdentity, ThePortNameSaysTheModelAndWhetherItIsTheLightingPort)
{
    const struct
    {
        const char* name;
        const char* model; // nullptr: no known model
        bool lighting;
    } cases[] = {
        // WinMM names the second port with a number; the first as the device names it
        {"LPMiniMK3 MIDI", "Launchpad Mini MK3", true},
        {"MIDIOUT2 (LPMiniMK3 MIDI)", "Launchpad Mini MK3", true},
        {"LPMiniMK3 DAW", "Launchpad Mini MK3", false},
        {"LPX MIDI", "Launchpad X", true},
        {"MIDIOUT2 (LPX MIDI)", "Launchpad X", true},
        {"LPProMK3 MIDI", "Launchpad Pro MK3", true},
        {"MIDIOUT3 (LPProMK3 DAW)", "Launchpad Pro MK3", false},
        {"MIDIOUT2 (LPProMK3 DIN)", "Launchpad Pro MK3", false},
        // ALSA: the card, then the port, cut at 32 characters
        {"Launchpad Mini MK3 LPMiniMK3 MI", "Launchpad Mini MK3", true},
        {"Launchpad Mini MK3 LPMiniMK3 DA", "Launchpad Mini MK3", false},
        {"Launchpad X LPX MIDI", "Launchpad X", true},
        {"Launchpad Pro MK3 LPProMK3 MIDI", "Launchpad Pro MK3", true},
        // CoreMIDI, a JACK port pair, PipeWire's and a2jmidid's bridges
        {"Launchpad X LPX MIDI Out", "Launchpad X", true},
        {"lp:LPX MIDI", "Launchpad X", true},
        {"lp:LPProMK3 MIDI In", "Launchpad Pro MK3", true},
        {"Midi-Bridge:Launchpad X at usb-0000:00:14.0-2, full speed:(playback_1) Launchpad X LPX MIDI", "Launchpad X", true},
        {"a2j:Launchpad Mini MK3 [28] (playback): Launchpad Mini MK3 LPMiniMK3 MI", "Launchpad Mini MK3", true},
        // no model of the family
        {"Launchpad Mini MK3", nullptr, false},
        {"LPXL MIDI", nullptr, false},
        {"MyLPX MIDI", nullptr, false},
        {"Launchpad MK2", nullptr, false},
        {"loopMIDI Port", nullptr, false},
        {"", nullptr, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto identity = identifyLaunchpadPort (c.name);

        if (c.model == nullptr)
        {
            EXPECT_LT (identity.modelIndex, 0);
            continue;
        }

        ASSERT_GE (identity.modelIndex, 0);
        EXPECT_STREQ (identity.model().name, c.model);
        EXPECT_EQ (identity.lightingPort, c.lighting);
    }
}

TEST (LaunchpadIdentity, TheChooserNamesTheModelOfALightingPortOnly)
{
    EXPECT_EQ (launchpadPortLabel ("lp:LPX MIDI"), "lp:LPX MIDI (Launchpad X)");
    EXPECT_EQ (launchpadPortLabel ("LPX DAW"), "LPX DAW");
    EXPECT_EQ (launchpadPortLabel ("loopMIDI Port"), "loopMIDI Port");
}
