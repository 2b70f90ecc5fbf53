#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ledra
{

class LookAndFeel_Quillon;

/** The painted section under the port chooser in MCU mode: what can go
    wrong with the DAW, and a link to the setup guide. It depends only on
    its area, so it is laid out once per area; it is drawn, not pictured,
    so the text is as sharp as the rest at any display scale. */
class WarningsSection
{
public:
    static const juce::String heading;
    static const juce::String claim;
    static const juce::String requirement;
    static const juce::String link;

    /** Lays the section out in an area; an empty area shows nothing. */
    void setArea (juce::Rectangle<int> area, const LookAndFeel_Quillon& lookAndFeel);

    /** The link's hit area; empty while nothing is shown. */
    juce::Rectangle<float> linkArea() const noexcept { return linkBox; }

    /** The area the section was laid out in. */
    juce::Rectangle<int> getArea() const noexcept { return area; }

    void paint (juce::Graphics& g) const;

private:
    juce::Rectangle<int> area;
    juce::TextLayout headingLayout, claimLayout, requirementLayout;
    juce::Rectangle<float> headingBox, claimBox, requirementBox, linkBox;
    juce::Font linkFont;
};

} // namespace ledra
