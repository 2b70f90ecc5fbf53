#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ledra
{

class LookAndFeel_Quillon;

/** A flat tab that reports clicks; the active one carries a coloured bar along
    its top edge. Which tab is active is the owner's decision. */
class ModeTab : public juce::Component
{
public:
    /** laf must outlive the tab; it only provides the font. */
    ModeTab (const LookAndFeel_Quillon& laf, const juce::String& caption, juce::Colour barColour);

    /** Marks the tab active or not, repainting only on a change. */
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** Called on every mouse-down, whatever the button and whether active or not. */
    std::function<void()> onClick;

private:
    const LookAndFeel_Quillon* lookAndFeel;
    juce::String text;
    juce::Colour accent;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeTab)
};

} // namespace ledra
