#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ledra
{

class LookAndFeel_Quillon;

/** A toggle drawn as a short word ("MONO", "HOLD") over a dot that is filled
    when on and outlined when off. The button text is kept for accessibility,
    not painted. */
class SwitchButton : public juce::TextButton
{
public:
    /** laf must outlive the button; it only provides the font. */
    SwitchButton (const LookAndFeel_Quillon& laf, juce::String word);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const LookAndFeel_Quillon* lookAndFeel;
    const juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchButton)
};

} // namespace ledra
