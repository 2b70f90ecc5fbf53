#include "ui/SettingsPanel.h"

#include "ui/PaperDialog.h"

namespace ledra
{

SettingsPanel::SettingsPanel (juce::AudioDeviceManager& deviceManager, int maxInputs)
    : selector (deviceManager, maxInputs)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (selector);
    setSize (500, 316);
}

SettingsPanel::~SettingsPanel()
{
    // No component may still point at the look-and-feel when the member goes.
    setLookAndFeel (nullptr);
}

void SettingsPanel::showDialog (juce::AudioDeviceManager& deviceManager, int maxInputs)
{
    ledra::launchPaperDialog ("Audio Settings", std::make_unique<SettingsPanel> (deviceManager, maxInputs));
}

void SettingsPanel::paint (juce::Graphics& g)
{
    const int w = getWidth();

    g.fillAll (ledra::Palette::paper);

    g.setFont (lookAndFeel.getUIFont (12.0f, 400).withExtraKerningFactor (0.1f));
    g.setColour (ledra::Palette::muted);
    g.drawText ("AUDIO SETTINGS", 14, 0, w - 28, 36, juce::Justification::centredLeft, true);

    g.setColour (ledra::Palette::rule);
    g.fillRect (0, 36, w, 1);
}

void SettingsPanel::resized()
{
    selector.setBounds (14, 37, juce::jmax (0, getWidth() - 28), juce::jmax (0, getHeight() - 51));
}

} // namespace ledra
