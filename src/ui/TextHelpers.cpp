#include "ui/TextHelpers.h"

namespace ledra
{

const juce::StringArray& emphasisKeywords()
{
    static const juce::StringArray keywords {"LAUNCHPAD", "VIRTUAL MIDI PORT", "MCU METER"};
    return keywords;
}

void appendWithKeywords (juce::AttributedString& target,
                         const juce::String& text,
                         const juce::Font& plainFont,
                         const juce::Font& strongFont,
                         juce::Colour plainColour,
                         juce::Colour strongColour)
{
    const auto& keywords = emphasisKeywords();
    const int length = text.length();
    int pos = 0;

    while (pos < length)
    {
        int found = length;
        int foundLength = 0;

        for (const auto& keyword : keywords)
        {
            const int index = text.indexOf (pos, keyword);

            if (index >= 0 && index < found)
            {
                found = index;
                foundLength = keyword.length();
            }
        }

        if (found > pos)
            target.append (text.substring (pos, found), plainFont, plainColour);

        if (found >= length)
            break;

        target.append (text.substring (found, found + foundLength), strongFont, strongColour);
        pos = found + foundLength;
    }
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::AttributedString textBlock (juce::Justification justification, float lineSpacing)
{
    juce::AttributedString block;
    block.setJustification (justification);
    block.setWordWrap (juce::AttributedString::byWord);
    block.setLineSpacing (lineSpacing);
    return block;
}

juce::TextLayout layOutText (const juce::AttributedString& block, float width)
{
    juce::TextLayout layout;
    layout.createLayout (block, width, 10000000.0f);
    return layout;
}

} // namespace ledra
