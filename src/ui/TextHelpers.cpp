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

juce::String elideInTheMiddle (const juce::Font& font, const juce::String& text, float width)
{
    if (font.getStringWidthFloat (text) <= width)
        return text;

    const auto ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);
    const float room = width - font.getStringWidthFloat (ellipsis);
    const auto widthOf = [&font] (const juce::String& part)
    { return font.getStringWidthFloat (part); };

    // The end: the most whole words that take at most 60 % of the room, or
    // as many letters when even the last word is longer than that.
    juce::String tail;

    for (int start = text.length(); --start > 0;)
    {
        const auto candidate = text.substring (start);

        if (widthOf (candidate.trimStart()) > 0.6f * room)
        {
            if (tail.isEmpty())
                tail = text.substring (start + 1);

            break;
        }

        if (text[start - 1] == ' ')
            tail = candidate;
    }

    tail = tail.trimStart();

    // The start: as many letters as the rest of the room takes.
    int head = 0;

    while (head < text.length() && widthOf (text.substring (0, head + 1).trimEnd()) + widthOf (tail) <= room)
        ++head;

    return text.substring (0, head).trimEnd() + ellipsis + tail;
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
