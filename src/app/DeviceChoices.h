#pragma once

#include "app/SettingsKeeper.h"
#include "devices/DeviceWatch.h"
#include "devices/McuPort.h"
#include "editor/DeviceControls.h"
#include "midi/MidiDevices.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** The musician's device choices as the editor shows and makes them: the
    Launchpad, which the device manager keeps as its default MIDI output, and
    the DAW's port, whose name is kept in the ".mcu" settings file. Both are
    written to disk as they are chosen. */
class DeviceChoices : public ledra::DeviceControls
{
public:
    /** openPort opens the DAW's port of a name (or closes it, for none). */
    DeviceChoices (MidiDevices& devices,
                   DeviceWatch& watch,
                   const McuPort& port,
                   juce::AudioDeviceManager& deviceManager,
                   SettingsKeeper& keeper,
                   std::function<void (const juce::String&)> openPort);

    const MidiDeviceLists& deviceLists() const override { return watch.lists; }
    const LaunchpadPresence& launchpad() const override { return watch.launchpad; }
    juce::String launchpadIdentifier() const override;
    void chooseLaunchpad (const juce::String& identifier) override;

    const McuPort& mcuPort() const override { return port; }
    juce::String mcuPortName() const override;
    void chooseMcuPort (const juce::String& name) override;

    juce::AudioIODevice* audioDevice() const override;
    void openAudioSettings() override;

private:
    MidiDevices& midiDevices;
    DeviceWatch& watch;
    const McuPort& port;
    juce::AudioDeviceManager& deviceManager;
    SettingsKeeper& keeper;
    std::function<void (const juce::String&)> openPort;

    JUCE_DECLARE_NON_COPYABLE (DeviceChoices)
};
