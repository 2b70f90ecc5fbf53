#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ledra
{

/** A MIDI device chooser: "(None)" as item 1, then the devices of a list with
    item ID = index + 2 (a nameless device gets no item but keeps its number).
    It is rebuilt only when the names change, so an open list is left alone,
    and a choice maps to the device as it was shown. The box's tooltip is the
    chosen device's whole name, which the closed box may have to shorten. */
class DeviceChooser : private juce::ComboBox::Listener
{
public:
    explicit DeviceChooser (juce::ComboBox& box);
    ~DeviceChooser() override;

    /** Shows the devices, with the last one that isCurrent selected ("(None)" if none is). */
    void show (const juce::Array<juce::MidiDeviceInfo>& devices, const std::function<bool (const juce::MidiDeviceInfo&)>& isCurrent);

    enum class Choice
    {
        none,   // "(None)"
        device, // a device of the list as shown
        stale   // an ID that stands for no device shown
    };

    /** What the selected item stands for; the device is filled for Choice::device. */
    Choice chosen (juce::MidiDeviceInfo& device) const;

    const juce::Array<juce::MidiDeviceInfo>& shown() const noexcept { return devices; }

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void updateTooltip();

    juce::ComboBox& comboBox;
    juce::Array<juce::MidiDeviceInfo> devices;
    juce::StringArray names;
};

} // namespace ledra
