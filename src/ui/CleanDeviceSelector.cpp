#include "ui/CleanDeviceSelector.h"

namespace ledra
{

CleanDeviceSelector::CleanDeviceSelector (juce::AudioDeviceManager& manager, int maxInputs)
    : juce::AudioDeviceSelectorComponent (manager,
                                          0, // minimum input channels
                                          maxInputs,
                                          0,     // minimum output channels
                                          0,     // maximum output channels: the output is always silent
                                          false, // MIDI inputs
                                          false, // MIDI output
                                          true,  // channels as stereo pairs
                                          false) // advanced options shown, not behind a button
{
}

} // namespace ledra
