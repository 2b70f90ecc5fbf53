#pragma once

#include "devices/LaunchpadPresence.h"
#include "devices/McuPort.h"
#include "grid/DawButtons.h"
#include "grid/PadCode.h"
#include "midi/MidiDeviceLists.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <bitset>

namespace ledra
{

/** What the editor shows of the devices, and what a musician's choices in it
    ask of them. The window hands one to the editor when it makes it; the
    editor lists nothing and opens nothing itself. Message thread only. */
class DeviceControls
{
public:
    virtual ~DeviceControls() = default;

    /** The MIDI devices as last listed. */
    virtual const MidiDeviceLists& deviceLists() const = 0;

    /** The chosen Launchpad, followed through unplug and replug. */
    virtual const LaunchpadPresence& launchpad() const = 0;

    /** The model the Launchpad taken over is known as (a row of
        launchpadModels); -1 when none is known. */
    virtual int launchpadModelIndex() const = 0;

    /** Whether the Launchpad's buttons work (its input is open), and whether
        it answered from its bootloader (not taken over). */
    virtual bool launchpadButtonsOpen() const = 0;
    virtual bool launchpadInBootloader() const = 0;

    /** The Launchpad's buttons and pads held down now, by LED index. */
    virtual std::bitset<128> heldButtons() const = 0;

    /** Identifier of the output chosen as the Launchpad; empty when none. */
    virtual juce::String launchpadIdentifier() const = 0;

    /** Makes a listed output the Launchpad; an empty identifier chooses none. */
    virtual void chooseLaunchpad (const juce::String& identifier) = 0;

    /** The DAW's Mackie Control port as last opened. */
    virtual const McuPort& mcuPort() const = 0;

    /** The name of the DAW's port the musician chose; empty when none. */
    virtual juce::String mcuPortName() const = 0;

    /** Keeps the DAW's port name (empty for none) and opens that port now. */
    virtual void chooseMcuPort (const juce::String& name) = 0;

    /** The DAW meters as the Launchpad shows them, upright. */
    virtual std::array<PadCode, gridCells> dawPicture() const = 0;

    /** The DAW's protocol, as chosen (Mackie Control by default). */
    virtual DawProtocol dawProtocol() const = 0;

    /** Keeps the DAW's protocol and opens the chosen port again to speak it. */
    virtual void chooseDawProtocol (DawProtocol protocol) = 0;

    /** True from a start whose settings could not be read (defaults used)
        until the musician's next choice is saved. */
    virtual bool settingsUnreadable() const = 0;

    /** The audio device running, or null. */
    virtual juce::AudioIODevice* audioDevice() const = 0;

    virtual void openAudioSettings() = 0;
};

} // namespace ledra
