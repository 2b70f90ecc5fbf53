#include "app/DeviceChoices.h"

#include "platform/SettingsFiles.h"
#include "ui/SettingsPanel.h"

DeviceChoices::DeviceChoices (MidiDevices& devices,
                              DeviceWatch& watchToShow,
                              const McuPort& portToShow,
                              juce::AudioDeviceManager& manager,
                              SettingsKeeper& keeperToTell,
                              std::function<void (const juce::String&)> opener)
    : midiDevices (devices),
      watch (watchToShow),
      port (portToShow),
      deviceManager (manager),
      keeper (keeperToTell),
      openPort (std::move (opener)) {}

juce::String DeviceChoices::launchpadIdentifier() const
{
    return midiDevices.getDefaultOutputIdentifier();
}

void DeviceChoices::chooseLaunchpad (const juce::String& identifier)
{
    // Chosen again after another program disconnected it: connected again.
    if (watch.takeLaunchpadAgain (identifier))
        return;

    // The window hears of the change from the device layer and takes the device over.
    midiDevices.setDefaultOutput (identifier);
    keeper.deviceChosen();
}

juce::String DeviceChoices::mcuPortName() const
{
    return keeper.mcuSettings().getValue (mcuPortNameKey, {});
}

void DeviceChoices::chooseMcuPort (const juce::String& name)
{
    keeper.mcuSettings().setValue (mcuPortNameKey, name);
    keeper.deviceChosen();
    openPort (name);
}

juce::AudioIODevice* DeviceChoices::audioDevice() const
{
    return deviceManager.getCurrentAudioDevice();
}

void DeviceChoices::openAudioSettings()
{
    SettingsPanel::showDialog (deviceManager);
}
