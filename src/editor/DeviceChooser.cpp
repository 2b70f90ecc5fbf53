#include "editor/DeviceChooser.h"

namespace ledra
{

DeviceChooser::DeviceChooser (juce::ComboBox& box)
    : comboBox (box)
{
    comboBox.addListener (this);
    comboBox.addMouseListener (this, false);
}

DeviceChooser::~DeviceChooser()
{
    comboBox.removeMouseListener (this);
    comboBox.removeListener (this);
}

void DeviceChooser::mouseEnter (const juce::MouseEvent&)
{
    if (tooltips == nullptr && comboBox.getParentComponent() != nullptr)
        tooltips = std::make_unique<juce::TooltipWindow> (comboBox.getParentComponent());
}

void DeviceChooser::mouseExit (const juce::MouseEvent&)
{
    tooltips.reset();
}

void DeviceChooser::comboBoxChanged (juce::ComboBox*)
{
    updateTooltip();
}

void DeviceChooser::updateTooltip()
{
    comboBox.setTooltip (comboBox.getSelectedId() > 1 ? comboBox.getText() : juce::String());
}

void DeviceChooser::show (const juce::Array<juce::MidiDeviceInfo>& list,
                          const std::function<bool (const juce::MidiDeviceInfo&)>& isCurrent,
                          const std::function<juce::String (const juce::MidiDeviceInfo&)>& label)
{
    juce::StringArray newNames;

    for (const auto& device : list)
        newNames.add (device.name.isEmpty() || ! label ? device.name : label (device));

    // An empty list is built once too, so the chooser always offers "(None)".
    if (newNames != names || comboBox.getNumItems() == 0)
    {
        names = newNames;
        comboBox.clear (juce::dontSendNotification);
        comboBox.addItem ("(None)", 1);

        for (int i = 0; i < list.size(); ++i)
            if (list[i].name.isNotEmpty())
                comboBox.addItem (names[i], i + 2);
    }

    devices = list;
    int selected = 1;

    for (int i = 0; i < list.size(); ++i)
        if (isCurrent (list[i]))
            selected = i + 2;

    if (comboBox.getSelectedId() != selected)
        comboBox.setSelectedId (selected, juce::dontSendNotification);

    updateTooltip();
}

DeviceChooser::Choice DeviceChooser::chosen (juce::MidiDeviceInfo& device) const
{
    const int id = comboBox.getSelectedId();

    if (id == 1)
        return Choice::none;

    const int index = id - 2;

    if (index < 0 || index >= devices.size())
        return Choice::stale;

    device = devices[index];
    return Choice::device;
}

} // namespace ledra
