#include "editor/StatusLine.h"

#include "ui/LookAndFeel_Quillon.h"
#include "ui/Palette.h"

namespace ledra
{

StatusLine::StatusLine (const LookAndFeel_Quillon& laf)
    : lookAndFeel (&laf)
{
    setInterceptsMouseClicks (false, false);
}

bool StatusLine::show (const DeviceStatus& status)
{
    if (showing && status == shown)
        return false;

    shown = status;
    showing = true;
    repaint();
    return true;
}

juce::String StatusLine::getText() const
{
    return showing ? DeviceStatus::textOf (shownPhrases()) : juce::String();
}

std::vector<DeviceStatus::Phrase> StatusLine::shownPhrases() const
{
    const auto font = getFont();
    return shown.phrasesWithin ([&font] (const juce::String& text) { return font.getStringWidthFloat (text); }, (float) getWidth());
}

juce::Font StatusLine::getFont() const
{
    return lookAndFeel->getUIFont (12.0f, 400);
}

void StatusLine::paint (juce::Graphics& g)
{
    if (! showing)
        return;

    const auto font = getFont();
    const auto phrases = shownPhrases();
    const auto colourOf = [] (DeviceStatus::Tone tone) {
        switch (tone)
        {
            case DeviceStatus::Tone::good:
                return Palette::accent;
            case DeviceStatus::Tone::attention:
                return Palette::ink;
            case DeviceStatus::Tone::idle:
                break;
        }

        return Palette::muted;
    };

    float lineWidth = 0.0f;

    for (size_t i = 0; i < phrases.size(); ++i)
        lineWidth += font.getStringWidthFloat (phrases[i].text) + (i > 0 ? font.getStringWidthFloat (DeviceStatus::separator) : 0.0f);

    float x = ((float) getWidth() - lineWidth) * 0.5f;
    const float baseline = ((float) getHeight() - font.getHeight()) * 0.5f + font.getAscent();
    juce::GlyphArrangement glyphs;

    for (size_t i = 0; i < phrases.size(); ++i)
    {
        if (i > 0)
        {
            glyphs.clear();
            glyphs.addLineOfText (font, DeviceStatus::separator, x, baseline);
            g.setColour (Palette::muted);
            glyphs.draw (g);
            x += font.getStringWidthFloat (DeviceStatus::separator);
        }

        glyphs.clear();
        glyphs.addLineOfText (font, phrases[i].text, x, baseline);
        g.setColour (colourOf (phrases[i].tone));
        glyphs.draw (g);
        x += font.getStringWidthFloat (phrases[i].text);
    }
}

} // namespace ledra
