#pragma once

#include "ui/CleanDeviceSelector.h"
#include "ui/LookAndFeel_Quillon.h"
#include "ui/RepaintsWithoutVBlank.h"

namespace ledra
{

/** The audio settings page: an "AUDIO SETTINGS" caption over a rule, and the
    trimmed device selector below, all in the program's look. Every change
    applies to the device manager at once. */
class SettingsPanel : public juce::Component
{
public:
    /** maxInputs: the input channels the meter shows, offered in the list. */
    SettingsPanel (juce::AudioDeviceManager& deviceManager, int maxInputs);
    ~SettingsPanel() override;

    /** Opens a modal "Audio Settings" dialog on deviceManager and returns at
        once; closing the dialog deletes it with its panel. deviceManager must
        outlive the dialog. */
    static void showDialog (juce::AudioDeviceManager& deviceManager, int maxInputs);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // Declared first so it is destroyed last, after the selector that draws with it.
    ledra::LookAndFeel_Quillon lookAndFeel;
    CleanDeviceSelector selector;
    ledra::RepaintsWithoutVBlank repaints {*this}; // for the dialog's window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};

} // namespace ledra
