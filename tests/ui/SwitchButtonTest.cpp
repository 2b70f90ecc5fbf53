#include "ui/SwitchButton.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
juce::Image paintButton (ledra::SwitchButton& button, bool highlighted)
{
    return uitest::draw (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) { button.paintButton (g, highlighted, false); });
}
} // namespace

TEST (SwitchButton, CaptionOverADotFilledOnlyWhenOn)
{
    ledra::LookAndFeel_Quillon laf;

    struct Case
    {
        int height;
        bool on;
        int top; // (height - 24) / 2
    };

    for (const auto& c : {Case {40, true, 8}, Case {40, false, 8}, Case {41, true, 8}, Case {31, false, 3}, Case {24, true, 0}})
    {
        SCOPED_TRACE ("height " + juce::String (c.height) + (c.on ? ", on" : ", off"));
        ledra::SwitchButton button (laf, "MONO");
        button.setSize (60, c.height);
        button.setToggleState (c.on, juce::dontSendNotification);

        const auto image = paintButton (button, false);
        const int w = 60;
        const juce::Rectangle<int> dot (w / 2 - 4, c.top + 16, 8, 8);

        // The green caption fills the 14-pixel row at the top of the block.
        EXPECT_EQ (uitest::countPixels (image, {0, 0, w, c.top}, uitest::isAccentTinted), 0);
        const auto caption = uitest::pixelBounds (image, {0, 0, w, c.top + 14}, uitest::isAccentTinted);
        ASSERT_FALSE (caption.isEmpty());
        EXPECT_GE (caption.getY(), c.top);
        EXPECT_NEAR (caption.getCentreX(), w / 2, 2);

        // Nothing between the caption row and the dot, nor around the dot (its
        // ring is stroked on the 8-pixel circle, so half the line lies outside).
        const juce::Rectangle<int> below (0, c.top + 14, w, c.height - c.top - 14);
        const auto marks = uitest::pixelBounds (image, below, uitest::isNotPaper);
        EXPECT_TRUE ((c.on ? dot : dot.expanded (1)).contains (marks)) << marks.toString();

        const auto centre = image.getPixelAt (dot.getCentreX(), dot.getCentreY());

        if (c.on)
        {
            EXPECT_TRUE (uitest::near (centre, ledra::Palette::accent)) << centre.toDisplayString (true);
            EXPECT_GE (uitest::pixelBounds (image, below, uitest::isAccentTinted).getWidth(), 7);
        }
        else
        {
            EXPECT_TRUE (uitest::near (centre, ledra::Palette::paper)) << "an open ring: " << centre.toDisplayString (true);
            EXPECT_EQ (uitest::countPixels (image, below, uitest::isAccentTinted), 0);
            EXPECT_GE (marks.getWidth(), 8) << "the muted ring";
        }
    }
}

TEST (SwitchButton, HoverFillsTheBackgroundAndTheButtonTextIsNeverShown)
{
    ledra::LookAndFeel_Quillon laf;
    ledra::SwitchButton button (laf, "MONO");
    button.setSize (60, 40);

    const auto resting = paintButton (button, false);
    const auto hovered = paintButton (button, true);
    EXPECT_TRUE (uitest::near (resting.getPixelAt (5, 36), ledra::Palette::paper));
    EXPECT_TRUE (uitest::near (hovered.getPixelAt (5, 36), ledra::Palette::hover));

    button.setButtonText ("Mono Sum");
    const auto withText = paintButton (button, false);

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ (withText.getPixelAt (x, y), resting.getPixelAt (x, y)) << "at " << x << ", " << y;
}

TEST (SwitchButton, ClickingTogglesTheState)
{
    ledra::LookAndFeel_Quillon laf;
    ledra::SwitchButton button (laf, "MONO");
    EXPECT_TRUE (button.getName().isEmpty());

    int changes = 0;
    button.onClick = [&changes] { ++changes; };

    for (const bool expected : {true, false, true})
    {
        button.triggerClick();
        ASSERT_TRUE (testenv::runUntil ([&] { return button.getToggleState() == expected; },
                                        2000));
    }

    EXPECT_EQ (changes, 3);
}
