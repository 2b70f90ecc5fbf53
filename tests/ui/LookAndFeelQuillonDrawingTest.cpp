#include "TestEnvironment.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ledra;

namespace
{
const juce::Colour magenta (0xFFFF00FFu);

bool isStrongRed (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60;
}
bool isStrongBlue (juce::Colour c)
{
    return c.getBlue() > 200 && c.getRed() < 60 && c.getGreen() < 60;
}
} // namespace

TEST (LookAndFeelQuillonDrawing, ButtonBackgroundFillAndOutline)
{
    ledra::LookAndFeel_Quillon laf;
    const juce::Colour onColour (0xFF3366CCu);

    struct Case
    {
        const char* what;
        bool toggled, highlighted, down, ownTextColour;
        juce::Colour fill, outline;
    };

    const Case cases[] = {
        {"toggled", true, false, false, false, onColour, ledra::Palette::muted},
        {"toggled and hovered", true, true, false, false, onColour, ledra::Palette::muted},
        {"toggled, with its own text colour", true, false, false, true, onColour, ledra::Palette::muted},
        {"hovered", false, true, false, false, ledra::Palette::hover, ledra::Palette::muted},
        {"pressed", false, false, true, true, ledra::Palette::hover, ledra::Palette::muted},
        {"resting", false, false, false, false, ledra::Palette::paper, ledra::Palette::rule},
        {"resting, with its own text colour", false, false, false, true, ledra::Palette::paper, juce::Colours::red},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::TextButton button ("Open");
        button.setLookAndFeel (&laf);
        button.setSize (80, 30);
        button.setColour (juce::TextButton::buttonOnColourId, onColour);
        button.setToggleState (c.toggled, juce::dontSendNotification);

        if (c.ownTextColour)
            button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);

        // The colour argument is ignored: magenta must not show anywhere.
        const auto image = uitest::draw (
            80, 30, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, button, magenta, c.highlighted, c.down); },
            magenta);

        EXPECT_TRUE (uitest::near (image.getPixelAt (40, 15), c.fill)) << image.getPixelAt (40, 15).toDisplayString (true);
        EXPECT_TRUE (uitest::near (image.getPixelAt (1, 15), c.fill)) << "the outline is one pixel wide";

        for (const auto& edge : {juce::Point<int> (0, 15), juce::Point<int> (79, 15), juce::Point<int> (40, 0), juce::Point<int> (40, 29)})
            EXPECT_TRUE (uitest::near (image.getPixelAt (edge.x, edge.y), c.outline))
                << "at " << edge.toString() << ": " << image.getPixelAt (edge.x, edge.y).toDisplayString (true);

        button.setLookAndFeel (nullptr);
    }
}

TEST (LookAndFeelQuillonDrawing, ButtonTextColourFollowsToggleStateAndIsNeverDimmed)
{
    ledra::LookAndFeel_Quillon laf;

    struct Case
    {
        const char* what;
        bool toggled, enabled;
        bool red; // textColourOnId is red, textColourOffId blue
    };

    for (const auto& c : {Case {"off", false, true, false},
                          Case {"on", true, true, true},
                          Case {"on and disabled", true, false, true},
                          Case {"off and disabled", false, false, false}})
    {
        SCOPED_TRACE (c.what);
        juce::TextButton button ("WWWW");
        button.setLookAndFeel (&laf);
        button.setBounds (0, 0, 100, 30);
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFF0000u));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF0000FFu));
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        const auto image = uitest::draw (100, 30, [&] (juce::Graphics& g) { laf.drawButtonText (g, button, false, false); });

        EXPECT_GT (uitest::countPixels (image, image.getBounds(), c.red ? isStrongRed : isStrongBlue), 0);
        EXPECT_EQ (uitest::countPixels (image, image.getBounds(), c.red ? isStrongBlue : isStrongRed), 0);

        // Text stays inside the 8-pixel side margins.
        const auto inked = uitest::pixelBounds (image, image.getBounds(), [] (juce::Colour p) { return ! uitest::near (p, ledra::Palette::paper, 8); });
        EXPECT_FALSE (inked.isEmpty());
        EXPECT_TRUE (juce::Rectangle<int> (8, 0, 84, 30).contains (inked)) << inked.toString();

        button.setLookAndFeel (nullptr);
    }
}

namespace
{
/** A combo box and a neighbour in a real window, so keyboard focus can move. */
class ComboBoxFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.setLookAndFeel (&laf);
        host.setBounds (100, 100, 300, 100);
        box.addItem ("Launchpad Mini MK3", 1);
        box.setBounds (10, 10, 160, 28);
        neighbour.setBounds (10, 50, 80, 28);
        host.addAndMakeVisible (box);
        host.addAndMakeVisible (neighbour);
        host.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        host.setVisible (true);
        host.toFront (true);
        ASSERT_TRUE (testenv::runUntil ([this] { return host.getPeer() != nullptr && host.getPeer()->isFocused(); }))
            << "the test window never got the keyboard focus";
    }

    void TearDown() override
    {
        host.removeFromDesktop();
        host.setLookAndFeel (nullptr);
    }

    juce::Colour outlineAfterFocusing (juce::Component* target)
    {
        if (target != nullptr)
        {
            target->grabKeyboardFocus();
            testenv::pump (20);
            EXPECT_TRUE (target->hasKeyboardFocus (false));
        }

        return drawBox().getPixelAt (80, 0);
    }

    juce::Image drawBox()
    {
        return uitest::draw (160, 28, [this] (juce::Graphics& g) { laf.drawComboBox (g, 160, 28, false, 0, 0, 0, 0, box); });
    }

    juce::Label* textLabel()
    {
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    ledra::LookAndFeel_Quillon laf;
    juce::Component host;
    juce::ComboBox box;
    juce::TextButton neighbour {"Next"};
};
} // namespace

TEST_F (ComboBoxFocus, OutlineIsInkWhileTheBoxOrItsTextHasFocus)
{
    EXPECT_TRUE (uitest::near (outlineAfterFocusing (&neighbour), ledra::Palette::rule)) << "a neighbour focused";
    EXPECT_TRUE (uitest::near (outlineAfterFocusing (&box), ledra::Palette::ink)) << "the box focused";
    EXPECT_TRUE (uitest::near (outlineAfterFocusing (&neighbour), ledra::Palette::rule)) << "focus moved away";

    // An editable box hands the focus to its text label.
    box.setEditableText (true);
    auto* label = textLabel();
    ASSERT_NE (label, nullptr);
    EXPECT_TRUE (uitest::near (outlineAfterFocusing (label), ledra::Palette::ink)) << "its text label focused";

    // Unfocused, the box's own outline colour is used, and the arrow its arrow colour.
    neighbour.grabKeyboardFocus();
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::red);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::blue);
    const auto image = drawBox();
    EXPECT_TRUE (uitest::near (image.getPixelAt (0, 14), juce::Colours::red));
    EXPECT_TRUE (uitest::near (image.getPixelAt (151, 13), juce::Colours::blue)) << image.getPixelAt (151, 13).toDisplayString (true);
    EXPECT_TRUE (uitest::near (image.getPixelAt (151, 20), ledra::Palette::paper)) << "the arrow points down and ends at h/2 + 2.8";
}

TEST (LookAndFeelQuillonDrawing, PopupMenuItems)
{
    ledra::LookAndFeel_Quillon laf;
    const juce::Colour black (0xFF000000u);
    const juce::Rectangle<int> area (0, 0, 120, 24);

    const auto drawItem = [&] (bool active, bool highlighted, bool ticked, const juce::String& text) {
        return uitest::draw (
            120, 24, [&] (juce::Graphics& g) { laf.drawPopupMenuItem (g, area, false, active, highlighted, ticked, ticked, text, ticked ? "Ctrl+T" : "", nullptr, &black); },
            juce::Colours::transparentBlack);
    };

    const auto maxAlpha = [] (const juce::Image& image) {
        int alpha = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());

        return alpha;
    };

    const auto isVisible = [] (juce::Colour c) { return c.getAlpha() > 0; };

    // Enabled text at full strength, disabled at half, whether highlighted or not.
#if JUCE_WINDOWS
    // GDI's glyph outlines put no stem of these M exactly on the pixel grid.
    EXPECT_GE (maxAlpha (drawItem (true, false, false, "MMMM")), 245);
#else
    EXPECT_GE (maxAlpha (drawItem (true, false, false, "MMMM")), 250);
#endif
    EXPECT_NEAR (maxAlpha (drawItem (false, false, false, "MMMM")), 128, 3);
    EXPECT_NEAR (maxAlpha (drawItem (false, true, false, "MMMM")), 128, 3) << "a disabled item is never highlighted";

    // Highlighted: the box inside a 1-pixel margin takes the highlight colour.
    const auto highlighted = drawItem (true, true, false, "");
    EXPECT_TRUE (uitest::near (highlighted.getPixelAt (1, 1), ledra::Palette::hover));
    EXPECT_TRUE (uitest::near (highlighted.getPixelAt (118, 22), ledra::Palette::hover));
    EXPECT_EQ (highlighted.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (highlighted.getPixelAt (119, 23).getAlpha(), 0);

    // No tick, sub-menu arrow or shortcut text: an item without text draws nothing.
    EXPECT_EQ (uitest::countPixels (drawItem (true, false, true, ""), area, isVisible), 0);

    // Text is centred with 9 pixels kept free at each side.
    const auto text = uitest::pixelBounds (drawItem (true, false, false, "Launchpad"), area, isVisible);
    EXPECT_FALSE (text.isEmpty());
    EXPECT_GE (text.getX(), 9);
    EXPECT_LE (text.getRight(), 111);
    EXPECT_NEAR (text.getCentreX(), 60, 2);
}

TEST (LookAndFeelQuillonDrawing, PopupMenuSeparatorIsOneFaintRowInTheMiddle)
{
    ledra::LookAndFeel_Quillon laf;

    for (const int height : {9, 7, 1})
    {
        SCOPED_TRACE ("height " + juce::String (height));
        const juce::Rectangle<int> area (0, 0, 60, height);
        const auto image = uitest::draw (
            60, height, [&] (juce::Graphics& g) { laf.drawPopupMenuItem (g, area, true, true, false, false, false, "ignored", {}, nullptr, nullptr); },
            juce::Colours::transparentBlack);

        const int row = juce::jmin (height - 1, (height - 1) / 2);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < 60; ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                const bool inLine = y == row && x >= 5 && x < 55;

                if (inLine)
                {
                    ASSERT_EQ (pixel.getAlpha(), 76) << "at " << x << ", " << y;
                    ASSERT_TRUE (uitest::near (pixel.withAlpha ((juce::uint8) 255), ledra::Palette::ink, 6)) << pixel.toDisplayString (true);
                }
                else
                {
                    ASSERT_EQ (pixel.getAlpha(), 0) << "at " << x << ", " << y;
                }
            }
        }
    }
}

TEST (LookAndFeelQuillonDrawing, HorizontalSliderAccentRunsFromTheLeftToTheThumb)
{
    ledra::LookAndFeel_Quillon laf;

    struct Case
    {
        double value;
        bool accentLeft, accentRight;
    };

    for (const auto& c : {Case {0.0, false, false}, Case {0.5, true, false}, Case {1.0, true, true}})
    {
        SCOPED_TRACE ("value " + juce::String (c.value));
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&laf);
        slider.setRange (0.0, 1.0);
        slider.setValue (c.value, juce::dontSendNotification);
        slider.setSize (200, 20);

        const auto image = uitest::render (slider);
        const int half = image.getWidth() / 2;

        // Leave out the thumb's 10 pixels around the middle.
        EXPECT_EQ (uitest::countPixels (image, {0, 0, half - 8, 20}, uitest::isAccentTinted) > 0, c.accentLeft);
        EXPECT_EQ (uitest::countPixels (image, {half + 8, 0, half - 8, 20}, uitest::isAccentTinted) > 0, c.accentRight);

        // The thumb is an ink disc at the slider position.
        const auto thumbX = juce::roundToInt (slider.getPositionOfValue (c.value));
        EXPECT_TRUE (uitest::near (image.getPixelAt (thumbX, 10), ledra::Palette::ink, 6)) << image.getPixelAt (thumbX, 10).toDisplayString (true);

        slider.setLookAndFeel (nullptr);
    }
}
