#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ledra
{

class LookAndFeel_Quillon;

/** A rotary control drawn as a 270-degree arc gauge with a pointer, an optional
    caption above and a numeric read-out with an optional unit below. Value,
    range and dragging are the Slider's. */
class Knob : public juce::Slider
{
public:
    /** The sweep runs clockwise from 7 o'clock to 5 o'clock, in radians from 12 o'clock. */
    static constexpr float startAngle = 3.6651917f; // 7 pi / 6
    static constexpr float endAngle = 8.3775806f;   // 8 pi / 3

    /** laf must outlive the knob; it only provides the fonts. */
    Knob (const LookAndFeel_Quillon& laf, float diameterInPixels, const juce::String& caption, const juce::String& unit);

    int getPreferredWidth() const;
    int getPreferredHeight() const;

    /** DM Mono Light, 18 units for knobs of 60 pixels and more, 13 below. */
    juce::Font getValueFont() const;

    void paint (juce::Graphics& g) override;

private:
    float captionHeight() const;

    const LookAndFeel_Quillon* lookAndFeel;
    float diameter;
    juce::String label;
    juce::String suffix;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace ledra
