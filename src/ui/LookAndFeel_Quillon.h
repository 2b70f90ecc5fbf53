#pragma once

#include "ui/Palette.h"
#include "ui/Resources.h"
#include "ui/TextHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ledra
{

/** The program's light look: ink on paper, Inter for interface text and DM Mono
    for numbers, both loaded from the program's own resources, and flat drawing
    of buttons, combo boxes, their menus, labels and horizontal sliders.
    Everything not overridden here is LookAndFeel_V4's.

    Detach it from every component (setLookAndFeel (nullptr)) before destroying it. */
class LookAndFeel_Quillon : public juce::LookAndFeel_V4
{
public:
    /** Loads the typefaces through lookup; a missing, empty or unusable font
        resource leaves that typeface out and the accessors fall back. */
    explicit LookAndFeel_Quillon (const ResourceLookup& lookup = findResource);
    ~LookAndFeel_Quillon() override;

    /** Interface text. weight is on the CSS scale (400 regular, 500 or 600
        emphasis) and only chooses the typeface: Inter SemiBold from 600 up,
        Inter Medium from 500 up, Inter Regular below; a missing face gives
        way to the next lighter one. Without Inter, "Segoe UI", bold from 500 up. */
    juce::Font getUIFont (float height, int weight) const;

    /** Numbers: DM Mono Light up to weight 300, DM Mono Regular above. Without
        DM Mono, the default monospaced typeface. */
    juce::Font getMonoFont (float height, int weight) const;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    /** The label's own height and kerning at its own weight: that of the
        Inter face it was given, else 500 for a bold font and 400 for others. */
    juce::Font getLabelFont (juce::Label& label) override;

    /** A combo box's text is never squeezed: a name too long for the box is
        cut in the middle (see elideInTheMiddle). Other labels as the base class. */
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;

private:
    int weightOf (const juce::Font& font) const;

    // Declared in loading order, so they are released in reverse.
    juce::Typeface::Ptr interRegular;
    juce::Typeface::Ptr interMedium;
    juce::Typeface::Ptr interSemiBold;
    juce::Typeface::Ptr dmMonoLight;
    juce::Typeface::Ptr dmMonoRegular;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel_Quillon)
};

} // namespace ledra
