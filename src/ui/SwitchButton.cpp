#include "ui/SwitchButton.h"

#include "ui/LookAndFeel_Quillon.h"

namespace ledra
{

SwitchButton::SwitchButton (const LookAndFeel_Quillon& laf, juce::String word)
    : lookAndFeel (&laf),
      caption (std::move (word))
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SwitchButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const int w = getWidth();
    const int h = getHeight();

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (Palette::hover);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 2.0f);
    }

    // Caption and dot form one 24-pixel block centred vertically.
    const int top = (h - 24) / 2;

    g.setFont (lookAndFeel->getUIFont (12.0f, 600).withExtraKerningFactor (0.1f));
    g.setColour (Palette::accent);
    g.drawText (caption, 0, top, w, 14, juce::Justification::centred, true);

    const juce::Rectangle<float> dot ((float) (w / 2 - 4), (float) (top + 16), 8.0f, 8.0f);

    if (getToggleState())
    {
        g.setColour (Palette::accent);
        g.fillEllipse (dot);
    }
    else
    {
        g.setColour (Palette::muted);
        g.drawEllipse (dot, 1.2f);
    }
}

} // namespace ledra
