#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ledra
{

/** The words that setup texts set in the strong style, in the order they are
    searched for. Built once, on first use. */
const juce::StringArray& emphasisKeywords();

/** Appends text to target: every occurrence of an emphasis keyword (matched
    case-sensitively) in the strong font and colour, the rest in the plain ones. */
void appendWithKeywords (juce::AttributedString& target,
                         const juce::String& text,
                         const juce::Font& plainFont,
                         const juce::Font& strongFont,
                         juce::Colour plainColour,
                         juce::Colour strongColour);

/** Width of the text set on one line in the font: the bounding box of its
    glyphs, whitespace included. */
float textWidth (const juce::Font& font, const juce::String& text);

/** The text if it fits the width in the font; else its start and its end
    around an ellipsis, as much as fits: the end in whole words where it can
    (names of one device's ports differ only in their last words), taking up
    to 60 % of the room, and the start filling the rest. */
juce::String elideInTheMiddle (const juce::Font& font, const juce::String& text, float width);

/** An empty paragraph of painted text, wrapped by word. */
juce::AttributedString textBlock (juce::Justification justification, float lineSpacing);

/** The block laid out at a width, as tall as it needs. */
juce::TextLayout layOutText (const juce::AttributedString& block, float width);

} // namespace ledra
