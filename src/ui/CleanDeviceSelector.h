#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace ledra
{

/** JUCE's device selector trimmed to what the audio meter reads: the device
    type (when there is a choice), the device, the input channels the meter
    shows (in pairs), sample rate and buffer size. No outputs, no MIDI. */
class CleanDeviceSelector : public juce::AudioDeviceSelectorComponent
{
public:
    CleanDeviceSelector (juce::AudioDeviceManager& manager, int maxInputs);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CleanDeviceSelector)
};

} // namespace ledra
