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

juce::Rectangle<float> WarningsSection::paint (juce::Graphics& g, juce::Rectangle<int> area, const LookAndFeel_Quillon& lookAndFeel)
{
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return {};

    if (picture.isNull() || picture.getBounds() != area.withZeroOrigin())
    {
        picture = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics pictureGraphics (picture);
        linkInPicture = draw (pictureGraphics, area.withZeroOrigin(), lookAndFeel);
    }

    g.drawImageAt (picture, area.getX(), area.getY());
    return linkInPicture.translated ((float) area.getX(), (float) area.getY());
}

juce::Rectangle<float> WarningsSection::draw (juce::Graphics& g, juce::Rectangle<int> area, const LookAndFeel_Quillon& lookAndFeel)
{
    const auto body = lookAndFeel.getUIFont (18.0f, 400);
    const auto strong = lookAndFeel.getUIFont (18.0f, 600);
    const auto headingFont = lookAndFeel.getUIFont (22.0f, 600);
    const float linkHeight = body.getHeight() + 3.0f;

    auto headingText = textBlock (juce::Justification::centred, 0.0f);
    headingText.append (heading, headingFont, Palette::ink);
    auto claimText = textBlock (juce::Justification::centred, 3.0f);
    appendWithKeywords (claimText, claim, body, strong, Palette::ink, Palette::accent);
    auto requirementText = textBlock (juce::Justification::centred, 3.0f);
    appendWithKeywords (requirementText, requirement, body, strong, Palette::ink, Palette::accent);

    const auto width = (float) area.getWidth();
    const auto headingLayout = layOutText (headingText, width);
    const auto claimLayout = layOutText (claimText, width);
    const auto requirementLayout = layOutText (requirementText, width);
    const float hW = headingLayout.getHeight(), hC = claimLayout.getHeight(), hR = requirementLayout.getHeight();

    const float gap = std::max (12.0f, ((float) area.getHeight() - 16.0f - (hW + 2.0f + hC + hR + linkHeight)) * 0.5f);
    const float x = (float) area.getX();
    float y = (float) area.getY() + 16.0f;

    headingLayout.draw (g, {x, y, width, hW});
    y += hW + 2.0f;
    claimLayout.draw (g, {x, y, width, hC});
    y += hC + gap;
    requirementLayout.draw (g, {x, y, width, hR});
    y += hR + gap;

    const float linkWidth = textWidth (body, link);
    const float lx = x + (width - linkWidth) * 0.5f;
    g.setFont (body);
    g.setColour (Palette::link);
    g.drawText (link, juce::Rectangle<float> (lx, y, linkWidth + 2.0f, linkHeight), juce::Justification::left, false);
    g.fillRect (juce::Rectangle<float> (lx, y + (linkHeight - body.getHeight()) * 0.5f + body.getAscent() + 1.5f, linkWidth, 1.0f));

    return {lx, y, linkWidth, linkHeight};
}

} // namespace ledra
