#include "app/SettingsKeeper.h"

namespace ledra
{

SettingsKeeper::SettingsKeeper (juce::PropertiesFile& mainSettings, juce::StandalonePluginHolder& holderToKeep, const LaunchpadPresence& launchpadToKeep, bool mainUnreadable)
    : main (mainSettings),
      holder (holderToKeep),
      launchpad (launchpadToKeep),
      unreadable (mainUnreadable)
{
    auto opened = openSettingsFile (".mcu");
    mcu = std::move (opened.file);
    unreadable = unreadable || opened.unreadable.isNotEmpty();

    if (holder.processor != nullptr)
        parameters = std::make_unique<ProcessorStateKeeper> (*holder.processor, [this] { holder.savePluginState(); });
}

void SettingsKeeper::deviceChosen()
{
    storeDevices();
    choiceSaved (write());
}

void SettingsKeeper::tick()
{
    if (++ticks < checkPeriodTicks)
        return;

    ticks = 0;

    // Unchanged values leave the files as they are: nothing is written then.
    storeDevices();

    const bool parameterChanged = parameters != nullptr && parameters->check();
    const bool written = write();

    if (parameterChanged)
        choiceSaved (written);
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

bool SettingsKeeper::write()
{
    const bool mainWritten = mainWriter.write (main);
    return mcuWriter.write (*mcu) && mainWritten;
}

void SettingsKeeper::choiceSaved (bool written)
{
    // The settings on disk are the musician's again: nothing more to say.
    if (written)
        unreadable = false;
}

} // namespace ledra
