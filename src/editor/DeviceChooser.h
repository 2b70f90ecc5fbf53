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
    chosen device's whole name, which the closed box may have to shorten; the
    window that shows it exists only while the pointer is on the box, since
    it polls the mouse several times a second. */
class DeviceChooser : public juce::MouseListener,
                      private juce::ComboBox::Listener
{
public:
    explicit DeviceChooser (juce::ComboBox& box);
    ~DeviceChooser() override;

    /** Shows the devices, with the last one that isCurrent selected ("(None)"
        if none is), each by its label (its name when none is given). */
    void show (const juce::Array<juce::MidiDeviceInfo>& devices,
               const std::function<bool (const juce::MidiDeviceInfo&)>& isCurrent,
               const std::function<juce::String (const juce::MidiDeviceInfo&)>& label = {});

    enum class Choice
    {
        none,   // "(None)"
        device, // a device of the list as shown
        stale   // an ID that stands for no device shown
    };

    /** What the selected item stands for; the device is filled for Choice::device. */
    Choice chosen (juce::MidiDeviceInfo& device) const;

    const juce::Array<juce::MidiDeviceInfo>& shown() const noexcept { return devices; }

    /** The pointer comes onto the box, or leaves it. */
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** The window showing the box's tooltip while the pointer is on it; null otherwise. */
    const juce::TooltipWindow* tooltipWindow() const noexcept { return tooltips.get(); }

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void updateTooltip();

    juce::ComboBox& comboBox;
    juce::Array<juce::MidiDeviceInfo> devices;
    juce::StringArray names;
    std::unique_ptr<juce::TooltipWindow> tooltips;
};

} // namespace ledra
