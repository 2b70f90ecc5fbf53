#include "ui/ModeTab.h"

#include "ui/LookAndFeel_Quillon.h"

namespace ledra
{

ModeTab::ModeTab (const LookAndFeel_Quillon& laf, const juce::String& caption, juce::Colour barColour)
    : lookAndFeel (&laf),
      text (caption),
      accent (barColour)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setInterceptsMouseClicks (true, false);
}

void ModeTab::setActive (bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;

    active = shouldBeActive;
    repaint();
}

void ModeTab::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void ModeTab::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.fillAll (Palette::paper);

    if (active)
    {
        g.setColour (accent);
        g.fillRect (0, 0, w, 3);
    }

    g.setFont (lookAndFeel->getUIFont (16.0f, 400).withExtraKerningFactor (0.08f));
    g.setColour (active ? Palette::ink : Palette::muted);
    g.drawText (text, 0, 3, w, juce::jmax (0, h - 3), juce::Justification::centred, true);
}

} // namespace ledra
