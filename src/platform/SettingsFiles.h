#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** Options shared by both settings files; only the suffix differs
    (".settings" for the device setup, ".mcu" for the MCU port name). */
juce::PropertiesFile::Options settingsFileOptions (const juce::String& suffix);

/** Opens a settings file; one whose bytes are not UTF-8 text is put aside
    as "<name>.unreadable" and a fresh one is used. */
std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& suffix);

/** True when the file's bytes are text the settings reader can take. */
bool isReadableSettingsFile (const juce::File& file);

/** Key of the main settings file that holds the device manager's setup. */
inline constexpr const char* audioSetupKey = "audioSetup";

/** Key of the MCU settings file that holds the virtual MIDI port's name. */
inline constexpr const char* mcuPortNameKey = "mcuPortName";
