#include "app/DeviceChoices.h"

#include "grid/MeterColumn.h"
#include "platform/SettingsFiles.h"
#include "ui/SettingsPanel.h"

namespace ledra
{

DeviceChoices::DeviceChoices (MidiDevices& devices, DeviceEngine& engineToDrive, juce::AudioDeviceManager& manager, SettingsKeeper& keeperToTell)
    : midiDevices (devices),
      engine (engineToDrive),
      deviceManager (manager),
      keeper (keeperToTell) {}

juce::String DeviceChoices::launchpadIdentifier() const
{
    return midiDevices.getDefaultOutputIdentifier();
}

void DeviceChoices::chooseLaunchpad (const juce::String& identifier)
{
    // Chosen again after another program disconnected it: connected again.
    if (engine.watch().takeLaunchpadAgain (identifier))
        return;

    // The engine hears of the change from the device layer and takes the device over.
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
    engine.openDawPort (name);
}

DawProtocol DeviceChoices::dawProtocol() const
{
    // A missing or unknown value is Mackie Control, as before there was a choice.
    return keeper.mcuSettings().getValue (dawProtocolKey) == dawProtocolName (DawProtocol::hui) ? DawProtocol::hui : DawProtocol::mackieControl;
}

void DeviceChoices::chooseDawProtocol (DawProtocol protocol)
{
    if (protocol == dawProtocol())
        return;

    keeper.mcuSettings().setValue (dawProtocolKey, dawProtocolName (protocol));
    keeper.deviceChosen();

    // The port speaks the new protocol from its next opening: now.
    if (const auto name = mcuPortName(); name.isNotEmpty() && engine.dawPort().isOpen())
        engine.openDawPort (name);
}

juce::AudioIODevice* DeviceChoices::audioDevice() const
{
    return deviceManager.getCurrentAudioDevice();
}

void DeviceChoices::openAudioSettings()
{
    SettingsPanel::showDialog (deviceManager, maxInputs);
}

} // namespace ledra
