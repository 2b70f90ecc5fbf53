#include "midi/MidiDeviceLists.h"

namespace ledra
{

MidiDeviceLists::MidiDeviceLists (MidiDevices& devices)
    : midiDevices (devices) {}

bool MidiDeviceLists::refresh()
{
    auto outputs = midiDevices.getAvailableOutputs();
    auto inputs = midiDevices.getAvailableInputs();

    if (outputs == outputList && inputs == inputList)
        return false;

    outputList = std::move (outputs);
    inputList = std::move (inputs);
    ++changes;
    return true;
}

bool MidiDeviceLists::contains (const juce::Array<juce::MidiDeviceInfo>& list, const juce::MidiDeviceInfo& device)
{
    for (const auto& entry : list)
        if (entry.identifier == device.identifier && entry.name == device.name)
            return true;

    return false;
}

} // namespace ledra
