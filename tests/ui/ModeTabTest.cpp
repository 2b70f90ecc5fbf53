#include "ui/ModeTab.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
/** Darkest channel sum in an area: tells ink text from muted text. */
int darkest (const juce::Image& image, juce::Rectangle<int> area)
{
    int lowest = 3 * 255;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            lowest = juce::jmin (lowest, c.getRed() + c.getGreen() + c.getBlue());
        }

    return lowest;
}

const juce::Colour magenta (0xFFFF00FFu);
} // namespace

TEST (ModeTab, ActiveTabHasThreePixelBarAndInkText)
{
    ledra::LookAndFeel_Quillon laf;

    struct Case
    {
        juce::Colour bar;
        bool active;
    };

    for (const auto& c : {Case {ledra::Palette::accent, true}, Case {ledra::Palette::ink, true},
                          Case {ledra::Palette::accent, false}})
    {
        SCOPED_TRACE (c.bar.toDisplayString (false) + (c.active ? " active" : " inactive"));
        ledra::ModeTab tab (laf, "Audio meter", c.bar);
        tab.setSize (160, 40);
        tab.setActive (c.active);

        // Painted over magenta: the tab must cover its whole area.
        const auto image = uitest::render (tab, magenta);
        const auto barColour = c.active ? c.bar : ledra::Palette::paper;

        for (int x = 0; x < 160; x += 7)
        {
            for (int y = 0; y < 3; ++y)
                EXPECT_TRUE (uitest::near (image.getPixelAt (x, y), barColour)) << "at " << x << ", " << y;

            EXPECT_TRUE (uitest::near (image.getPixelAt (x, 3), ledra::Palette::paper)) << "at " << x << ", 3";
            EXPECT_TRUE (uitest::near (image.getPixelAt (x, 39), ledra::Palette::paper)) << "at " << x << ", 39";
        }

        // Text in ink when active, muted otherwise, centred below the bar.
        const juce::Rectangle<int> textArea (0, 4, 160, 36);
        const int muted = ledra::Palette::muted.getRed() + ledra::Palette::muted.getGreen() + ledra::Palette::muted.getBlue();

        if (c.active)
        {
            EXPECT_LT (darkest (image, textArea), muted - 150);
        }
        else
        {
            EXPECT_GE (darkest (image, textArea), muted - 12);
        }

        const auto text = uitest::pixelBounds (image, textArea, [] (juce::Colour p) { return ! uitest::near (p, ledra::Palette::paper, 8); });
        ASSERT_FALSE (text.isEmpty());
        EXPECT_NEAR (text.getCentreX(), 80, 2);
        EXPECT_NEAR (text.getCentreY(), 21, 3);
    }
}

TEST (ModeTab, EveryMouseDownCallsTheCallbackAndChangesNothingElse)
{
    ledra::LookAndFeel_Quillon laf;
    ledra::ModeTab tab (laf, "MCU meter", ledra::Palette::ink);
    tab.setSize (160, 40);

    // No callback yet: a click is ignored.
    tab.mouseDown (uitest::mouseAt (tab, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier));

    int clicks = 0;
    tab.onClick = [&clicks] { ++clicks; };

    struct Case
    {
        bool active;
        juce::ModifierKeys buttons;
    };

    for (const auto& c : {Case {false, juce::ModifierKeys::leftButtonModifier},
                          Case {false, juce::ModifierKeys::rightButtonModifier},
                          Case {true, juce::ModifierKeys::leftButtonModifier},
                          Case {true, juce::ModifierKeys::middleButtonModifier}})
    {
        tab.setActive (c.active);
        const int before = clicks;
        tab.mouseDown (uitest::mouseAt (tab, {10.0f, 10.0f}, c.buttons));

        EXPECT_EQ (clicks, before + 1);
        EXPECT_EQ (tab.isActive(), c.active) << "a click does not toggle the tab";
    }
}
