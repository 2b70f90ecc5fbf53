#pragma once

#include "app/SettingsKeeper.h"
#include "editor/DeviceControls.h"
#include "engine/DeviceEngine.h"
#include "midi/MidiDevices.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

namespace ledra
{

/** The musician's device choices as the editor shows and makes them: the
    Launchpad, which the device manager keeps as its default MIDI output, and
    the DAW's port, whose name is kept in the ".mcu" settings file. Both are
    written to disk as they are chosen. */
class DeviceChoices : public DeviceControls
{
public:
    DeviceChoices (MidiDevices& devices, DeviceEngine& engine, juce::AudioDeviceManager& deviceManager, SettingsKeeper& keeper);

    const MidiDeviceLists& deviceLists() const override { return engine.watch().lists; }
    const LaunchpadPresence& launchpad() const override { return engine.watch().launchpad; }
    int launchpadModelIndex() const override { return engine.launchpadModelIndex(); }
    bool launchpadButtonsOpen() const override { return engine.launchpadButtonsOpen(); }
    bool launchpadInBootloader() const override { return engine.launchpadInBootloader(); }
    std::bitset<128> heldButtons() const override { return engine.heldButtons(); }
    juce::String launchpadIdentifier() const override;
    void chooseLaunchpad (const juce::String& identifier) override;

    const McuPort& mcuPort() const override { return engine.dawPort(); }
    juce::String mcuPortName() const override;
    bool settingsUnreadable() const override { return keeper.startedFromUnreadableSettings(); }
    void chooseMcuPort (const juce::String& name) override;

    std::array<PadCode, gridCells> dawPicture() const override { return engine.dawPicture(); }

    DawProtocol dawProtocol() const override;
    void chooseDawProtocol (DawProtocol protocol) override;

    juce::AudioIODevice* audioDevice() const override;
    void openAudioSettings() override;

private:
    MidiDevices& midiDevices;
    DeviceEngine& engine;
    juce::AudioDeviceManager& deviceManager;
    SettingsKeeper& keeper;

    JUCE_DECLARE_NON_COPYABLE (DeviceChoices)
};

} // namespace ledra
