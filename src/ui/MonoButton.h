#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ledra
{

class LookAndFeel_Quillon;

/** A toggle drawn as the word "MONO" over a dot that is filled when on and
    outlined when off. The button text is kept for accessibility, not painted. */
class MonoButton : public juce::TextButton
{
public:
    /** laf must outlive the button; it only provides the font. */
    explicit MonoButton (const LookAndFeel_Quillon& laf);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const LookAndFeel_Quillon* lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoButton)
};

} // namespace ledra
