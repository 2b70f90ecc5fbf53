#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ledra
{

class LookAndFeel_Quillon;

/** The painted section under the port chooser in MCU mode: what can go
    wrong with the DAW, and a link to the setup guide. */
struct WarningsSection
{
    static const juce::String heading;
    static const juce::String claim;
    static const juce::String requirement;
    static const juce::String link;

    /** Paints the section into an area and returns the link's hit area. */
    static juce::Rectangle<float> paint (juce::Graphics& g, juce::Rectangle<int> area, const LookAndFeel_Quillon& lookAndFeel);
};

} // namespace ledra
