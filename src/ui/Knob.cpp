/*
 * Draws a rotary slider as a face, a track, a value arc and a pointer, with an optional caption
 * above and a number with its unit below. Input and value handling stay with juce::Slider, whose
 * own text box is switched off because paint writes the readout. The preferred size and paint use
 * the same row constants, so a change to a row moves both.
 */
#include "ui/Knob.h"

#include "ui/LookAndFeel_Quillon.h"

namespace ledra
{

namespace
{
    // Must equal endAngle less startAngle: the track runs between those two, while the value arc
    // and pointer are placed by this span.
    constexpr float sweep = 4.712389f; // 3 pi / 2
    // Below this the value arc is skipped, as its rounded ends would show as a dot at the minimum.
    constexpr float minimumVisibleArc = 0.001f;
    constexpr float captionRow = 18.0f;
    constexpr float readoutGap = 4.0f;
    constexpr float readoutRow = 22.0f;
    constexpr float largeKnobDiameter = 60.0f;
} // namespace

// Only the address of laf is kept and paint asks it for fonts, so it must outlive the knob.
Knob::Knob (const LookAndFeel_Quillon& laf, float diameterInPixels, const juce::String& caption, const juce::String& unit)
    : lookAndFeel (&laf),
      diameter (diameterInPixels),
      label (caption),
      suffix (unit)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setWantsKeyboardFocus (true);
    setRotaryParameters (startAngle, endAngle, true);
    // A big knob gets a longer drag for the same range, so it feels as fine.
    setMouseDragSensitivity (diameter >= largeKnobDiameter ? 320 : 200);
}

int Knob::getPreferredWidth() const
{
    return (int) diameter + 8;
}

int Knob::getPreferredHeight() const
{
    // A captioned 60 pixel knob needs 18 + 60 + 4 + 22 = 104; without a caption it needs 86.
    return (int) (captionHeight() + diameter + readoutGap + readoutRow);
}

juce::Font Knob::getValueFont() const
{
    return lookAndFeel->getMonoFont (diameter >= largeKnobDiameter ? 18.0f : 13.0f, 300);
}

float Knob::captionHeight() const
{
    return label.isNotEmpty() ? captionRow : 0.0f;
}

void Knob::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto top = captionHeight();
    const auto r = diameter / 2.0f;
    const auto cx = width / 2.0f;
    const auto cy = top + r;
    const auto arcRadius = r - 5.0f;
    const auto faceRadius = r - 8.0f;

    g.setColour (Palette::knobFace);
    g.fillEllipse (cx - faceRadius, cy - faceRadius, faceRadius * 2.0f, faceRadius * 2.0f);

    // Goes through the slider's own mapping, so a skewed range is drawn as it drags.
    const auto proportion = (float) valueToProportionOfLength (getValue());
    const auto angle = startAngle + proportion * sweep;
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (Palette::rule);
    g.strokePath (track, stroke);

    if (angle > startAngle + minimumVisibleArc)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
        g.setColour (Palette::accent);
        g.strokePath (value, stroke);
    }

    const auto pointerLength = arcRadius - 9.0f;
    g.setColour (Palette::ink);
    // Angles run clockwise from twelve o'clock, hence sine for x and minus cosine for y, which
    // grows downwards.
    g.drawLine (cx, cy, cx + std::sin (angle) * pointerLength, cy - std::cos (angle) * pointerLength, 1.5f);
    g.fillEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f);

    if (label.isNotEmpty())
    {
        g.setFont (lookAndFeel->getUIFont (11.0f, 400).withExtraKerningFactor (0.1f));
        g.setColour (Palette::muted);
        g.drawText (label, juce::Rectangle<float> (0.0f, 0.0f, width, 14.0f), juce::Justification::centred, true);
    }

    const auto valueFont = getValueFont();
    const int places = getNumDecimalPlacesToDisplay();
    const auto number = places > 0 ? juce::String (getValue(), places) : juce::String (juce::roundToInt (getValue()));

    // Number and unit are set on one baseline, centred as a line of the
    // number's height in the row; the unit follows two of the number's spaces.
    const auto unitFont = lookAndFeel->getUIFont (0.6f * valueFont.getHeight(), 400);
    const juce::String gap ("  ");
    // Measured with the two spaces included, so this is both the unit's offset and the width
    // before it.
    const float unitStart = suffix.isNotEmpty() ? valueFont.getStringWidthFloat (number + gap) : 0.0f;
    const float lineWidth = unitStart + (suffix.isNotEmpty() ? unitFont.getStringWidthFloat (suffix) : valueFont.getStringWidthFloat (number));
    const float x = (width - lineWidth) * 0.5f;
    // For a captioned 60 pixel knob the readout row starts at 60 + 18 + 4 = 82.
    const float baseline = diameter + top + readoutGap + (readoutRow - valueFont.getHeight()) * 0.5f + valueFont.getAscent();

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (valueFont, number, x, baseline);
    g.setColour (Palette::ink);
    glyphs.draw (g);

    if (suffix.isNotEmpty())
    {
        // Without this the number would be drawn again in the unit's colour.
        glyphs.clear();
        glyphs.addLineOfText (unitFont, suffix, x + unitStart, baseline);
        g.setColour (Palette::muted);
        glyphs.draw (g);
    }
}

} // namespace ledra
