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

    const auto body = lookAndFeel.getUIFont (18.0f, 400);
    const auto strong = lookAndFeel.getUIFont (18.0f, 600);
    const auto headingFont = lookAndFeel.getUIFont (22.0f, 600);
    const float linkHeight = body.getHeight() + 3.0f;
    linkFont = body;

    auto headingText = textBlock (juce::Justification::centred, 0.0f);
    headingText.append (heading, headingFont, Palette::ink);
    auto claimText = textBlock (juce::Justification::centred, 3.0f);
    appendWithKeywords (claimText, claim, body, strong, Palette::ink, Palette::accent);
    auto requirementText = textBlock (juce::Justification::centred, 3.0f);
    appendWithKeywords (requirementText, requirement, body, strong, Palette::ink, Palette::accent);

    const auto width = (float) area.getWidth();
    headingLayout = layOutText (headingText, width);
    claimLayout = layOutText (claimText, width);
    requirementLayout = layOutText (requirementText, width);
    const float hW = headingLayout.getHeight(), hC = claimLayout.getHeight(), hR = requirementLayout.getHeight();

    const float gap = std::max (12.0f, ((float) area.getHeight() - 16.0f - (hW + 2.0f + hC + hR + linkHeight)) * 0.5f);
    const float x = (float) area.getX();
    float y = (float) area.getY() + 16.0f;

    headingBox = {x, y, width, hW};
    y += hW + 2.0f;
    claimBox = {x, y, width, hC};
    y += hC + gap;
    requirementBox = {x, y, width, hR};
    y += hR + gap;

    const float linkWidth = textWidth (body, link);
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
