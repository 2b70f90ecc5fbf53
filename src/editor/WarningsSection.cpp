#include "editor/WarningsSection.h"

#include "ui/LookAndFeel_Quillon.h"
#include "ui/Palette.h"
#include "ui/TextHelpers.h"

namespace ledra
{

const juce::String WarningsSection::heading = "WARNINGS";
const juce::String WarningsSection::claim = juce::String::fromUTF8 (
    "Your DAW might claim the LAUNCHPAD for itself. Set the Control Surface to \xe2\x80\x9cNone\xe2\x80\x9d to stop it.");
const juce::String WarningsSection::requirement = "MCU METER mode requires a VIRTUAL MIDI PORT.";
const juce::String WarningsSection::link = "MORE HELP";

void WarningsSection::setArea (juce::Rectangle<int> newArea, const LookAndFeel_Quillon& lookAndFeel)
{
    if (newArea.getWidth() <= 0 || newArea.getHeight() <= 0)
        newArea = {};

    if (newArea == area)
        return;

    area = newArea;
    linkBox = {};

    if (area.isEmpty())
        return;

    // The largest text that fits the column with the link under it: the DAW
    // mode's controls above leave it less room than it once had.
    constexpr float topGap = 16.0f, minGap = 12.0f;
    const auto width = (float) area.getWidth();
    float hW = 0.0f, hC = 0.0f, hR = 0.0f, linkHeight = 0.0f;

    for (float size = 18.0f; size >= 14.0f; size -= 1.0f)
    {
        const auto body = lookAndFeel.getUIFont (size, 400);
        const auto strong = lookAndFeel.getUIFont (size, 600);
        const auto headingFont = lookAndFeel.getUIFont (size + 4.0f, 600);
        linkHeight = body.getHeight() + 3.0f;
        linkFont = body;

        auto headingText = textBlock (juce::Justification::centred, 0.0f);
        headingText.append (heading, headingFont, Palette::ink);
        auto claimText = textBlock (juce::Justification::centred, 3.0f);
        appendWithKeywords (claimText, claim, body, strong, Palette::ink, Palette::accent);
        auto requirementText = textBlock (juce::Justification::centred, 3.0f);
        appendWithKeywords (requirementText, requirement, body, strong, Palette::ink, Palette::accent);

        headingLayout = layOutText (headingText, width);
        claimLayout = layOutText (claimText, width);
        requirementLayout = layOutText (requirementText, width);
        hW = headingLayout.getHeight();
        hC = claimLayout.getHeight();
        hR = requirementLayout.getHeight();

        if (topGap + hW + 2.0f + hC + minGap + hR + minGap + linkHeight <= (float) area.getHeight())
            break;
    }

    const float gap = std::max (minGap, ((float) area.getHeight() - topGap - (hW + 2.0f + hC + hR + linkHeight)) * 0.5f);
    const float x = (float) area.getX();
    float y = (float) area.getY() + topGap;

    headingBox = {x, y, width, hW};
    y += hW + 2.0f;
    claimBox = {x, y, width, hC};
    y += hC + gap;
    requirementBox = {x, y, width, hR};
    y += hR + gap;

    const float linkWidth = textWidth (linkFont, link);
    linkBox = {x + (width - linkWidth) * 0.5f, y, linkWidth, linkHeight};
}

void WarningsSection::paint (juce::Graphics& g) const
{
    if (area.isEmpty())
        return;

    headingLayout.draw (g, headingBox);
    claimLayout.draw (g, claimBox);
    requirementLayout.draw (g, requirementBox);

    g.setFont (linkFont);
    g.setColour (Palette::link);
    g.drawText (link, linkBox.withWidth (linkBox.getWidth() + 2.0f), juce::Justification::left, false);
    g.fillRect (juce::Rectangle<float> (linkBox.getX(), linkBox.getY() + (linkBox.getHeight() - linkFont.getHeight()) * 0.5f + linkFont.getAscent() + 1.5f, linkBox.getWidth(), 1.0f));
}

} // namespace ledra
