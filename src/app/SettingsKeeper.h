#pragma once

#include "app/ProcessorStateKeeper.h"
#include "devices/LaunchpadPresence.h"
#include "platform/SettingsFiles.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The standalone holder needs the audio utilities and the plugin client first.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace ledra
{

/** Keeps the musician's choices on disk from the moment they are made, so
    that a crash, a kill, a logout or a power cut loses none of them: the
    Launchpad, the DAW's port and the audio device are written as they are
    chosen, and every few ticks whatever changed (the parameters, a device
    setup the device manager changed) is written; each within a second.
    A file that cannot be written is tried again at the next check. */
class SettingsKeeper
{
public:
    /** Ticks between checks: about four a second at 8 ms. */
    static constexpr int checkPeriodTicks = 32;

    /** mainSettings and the holder outlive the keeper; the holder keeps the
        audio setup and the processor's state in mainSettings.
        mainUnreadable: the main file could not be read at start. */
    SettingsKeeper (juce::PropertiesFile& mainSettings, juce::StandalonePluginHolder& holder, const LaunchpadPresence& launchpad, bool mainUnreadable);

    /** The ".mcu" settings file, which names the DAW's port. */
    juce::PropertiesFile& mcuSettings() noexcept { return *mcu; }

    /** True from a start whose settings could not be read (defaults used)
        until a choice of the musician's is saved. */
    bool startedFromUnreadableSettings() const noexcept { return unreadable; }

    /** A device was chosen (the Launchpad, the DAW's port): written now. */
    void deviceChosen();

    /** Once per window tick. */
    void tick();

    /** Everything stored and written; at quit. */
    void storeAll();

private:
    void storeDevices();
    bool write();
    void choiceSaved (bool written);

    juce::PropertiesFile& main;
    juce::StandalonePluginHolder& holder;
    const LaunchpadPresence& launchpad;
    std::unique_ptr<juce::PropertiesFile> mcu;
    std::unique_ptr<ProcessorStateKeeper> parameters;
    SettingsWriter mainWriter, mcuWriter;
    int ticks = 0;
    bool unreadable = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsKeeper)
};

} // namespace ledra
