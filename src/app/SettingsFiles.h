#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** Options shared by both settings files; only the suffix differs
    (".settings" for the device setup, ".mcu" for the MCU port name). */
juce::PropertiesFile::Options settingsFileOptions (const juce::String& suffix);

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& suffix);

/** Key of the MCU settings file that holds the virtual MIDI port's name. */
inline constexpr const char* mcuPortNameKey = "mcuPortName";
