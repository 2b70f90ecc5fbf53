#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ledra
{

class LookAndFeel_Quillon;

/** The painted section under the port chooser in MCU mode: what can go
    wrong with the DAW, and a link to the setup guide. It depends only on the
    size of its area, so it is drawn once into a picture that the editor's
    60-a-second repaints reuse until the size changes. */
class WarningsSection
{
public:
    static const juce::String heading;
    static const juce::String claim;
    static const juce::String requirement;
    static const juce::String link;

    /** Paints the section into an area and returns the link's hit area;
        nothing is painted into an empty area. */
    juce::Rectangle<float> paint (juce::Graphics& g, juce::Rectangle<int> area, const LookAndFeel_Quillon& lookAndFeel);

private:
    /** Draws the section at (0, 0) of an area of this size; returns the link's area. */
    static juce::Rectangle<float> draw (juce::Graphics& g, juce::Rectangle<int> size, const LookAndFeel_Quillon& lookAndFeel);

    juce::Image picture;
    juce::Rectangle<float> linkInPicture;
};

} // namespace ledra
