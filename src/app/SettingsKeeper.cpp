#include "app/SettingsKeeper.h"

namespace ledra
{

SettingsKeeper::SettingsKeeper (juce::PropertiesFile& mainSettings, juce::StandalonePluginHolder& holderToKeep, const LaunchpadPresence& launchpadToKeep)
    : main (mainSettings),
      holder (holderToKeep),
      launchpad (launchpadToKeep),
      mcu (openSettingsFile (".mcu"))
{
    if (holder.processor != nullptr)
        parameters = std::make_unique<ProcessorStateKeeper> (*holder.processor, [this] { holder.savePluginState(); });
}

void SettingsKeeper::deviceChosen()
{
    storeDevices();
    write();
}

void SettingsKeeper::tick()
{
    if (++ticks < checkPeriodTicks)
        return;

    ticks = 0;

    // Unchanged values leave the files as they are: nothing is written then.
    storeDevices();

    if (parameters != nullptr)
        parameters->check();

    write();
}

void SettingsKeeper::storeAll()
{
    storeDevices();

    if (parameters != nullptr)
        parameters->store();

    write();
}

void SettingsKeeper::storeDevices()
{
    // The device manager's setup (the audio device, and the default MIDI
    // output where JUCE's MIDI is used), then the Launchpad named in it also
    // while it is away.
    holder.saveAudioDeviceState();
    launchpad.storeIn (main);
}

void SettingsKeeper::write()
{
    mainWriter.write (main);
    mcuWriter.write (*mcu);
}

} // namespace ledra
