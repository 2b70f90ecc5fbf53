#include "ui/Knob.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ledra;

namespace
{
constexpr float start = 3.6651917f;
constexpr float sweep = 4.712389f;

/** The editor's boost knob: 96 pixels, no caption, 0 to 12 dB. */
class KnobPainting : public ::testing::Test
{
protected:
    juce::Image paintAt (double value)
    {
        knob.setValue (value, juce::dontSendNotification);
        return uitest::render (knob);
    }

    /** The pixel on the arc at a proportion of the sweep, and its neighbours. */
    static bool arcShows (const juce::Image& image, float proportion, const std::function<bool (juce::Colour)>& test,
                          float radius = 43.0f, float centreY = 48.0f)
    {
        const float angle = start + proportion * sweep;
        const int x = juce::roundToInt (52.0f + std::sin (angle) * radius - 0.5f);
        const int y = juce::roundToInt (centreY - std::cos (angle) * radius - 0.5f);
        return uitest::countPixels (image, {x - 1, y - 1, 3, 3}, test) > 0;
    }

    ledra::LookAndFeel_Quillon laf;
    ledra::Knob knob {laf, 96.0f, "", "dB"};

    void SetUp() override
    {
        knob.setRange (0.0, 12.0);
        knob.setSize (knob.getPreferredWidth(), knob.getPreferredHeight());
    }
};

bool isRuleGrey (juce::Colour c)
{
    return uitest::near (c, ledra::Palette::rule, 12);
}
bool isDark (juce::Colour c)
{
    return c.getRed() < 90 && c.getGreen() < 90 && c.getBlue() < 90;
}
} // namespace

TEST_F (KnobPainting, AccentArcFollowsTheValueAlongTheGreyTrack)
{
    struct Case
    {
        double value;
        float accentUpTo; // proportion of the sweep the green arc covers
    };

    for (const auto& c : {Case {0.0, 0.0f}, Case {6.0, 0.5f}, Case {12.0, 1.0f}})
    {
        SCOPED_TRACE ("value " + juce::String (c.value));
        const auto image = paintAt (c.value);

        if (c.accentUpTo == 0.0f)
        {
            EXPECT_EQ (uitest::countPixels (image, image.getBounds(), uitest::isAccentTinted), 0);
        }

        for (int step = 0; step <= 20; ++step)
        {
            const float proportion = (float) step / 20.0f;

            if (std::abs (proportion - c.accentUpTo) < 0.06f && c.accentUpTo > 0.0f && c.accentUpTo < 1.0f)
                continue; // the arc's rounded end

            if (proportion <= c.accentUpTo && c.accentUpTo > 0.0f)
            {
                EXPECT_TRUE (arcShows (image, proportion, uitest::isAccentTinted)) << "no green at " << proportion;
            }
            else
            {
                EXPECT_TRUE (arcShows (image, proportion, isRuleGrey) && ! arcShows (image, proportion, uitest::isAccentTinted))
                    << "no bare grey track at " << proportion;
            }
        }
    }
}

TEST_F (KnobPainting, PointerPointsFromSevenToFiveOClock)
{
    // The pointer is an ink line from the centre, 9 pixels short of the arc.
    for (const auto& [value, proportion] : {std::pair<double, float> {0.0, 0.0f}, {6.0, 0.5f}, {12.0, 1.0f}})
    {
        SCOPED_TRACE ("value " + juce::String (value));
        const auto image = paintAt (value);

        for (const float other : {0.0f, 0.5f, 1.0f})
            EXPECT_EQ (arcShows (image, other, isDark, 25.0f), other == proportion) << "at proportion " << other;

        EXPECT_FALSE (arcShows (image, proportion, isDark, 38.0f)) << "the pointer stops short of the arc";
    }
}

TEST_F (KnobPainting, NoArcWithinAThousandthOfARadianOfTheStart)
{
    struct Case
    {
        double radians; // the value's angle past the start
        bool green;
    };

    for (const auto& c : {Case {0.0005, false}, Case {0.00099, false}, Case {0.02, true}, Case {0.05, true}})
    {
        SCOPED_TRACE ("angle " + juce::String (c.radians));
        const auto image = paintAt (c.radians / (double) sweep * 12.0);
        EXPECT_EQ (uitest::countPixels (image, image.getBounds(), uitest::isAccentTinted) > 0, c.green);
    }
}

TEST_F (KnobPainting, ReadoutIsCentredInTheRowBelowTheGauge)
{
    knob.setRange (0.0, 12.0, 0.1);
    const auto withUnit = paintAt (6.0);
    const juce::Rectangle<int> readoutRow (0, 100, 104, 22);

    const auto text = uitest::pixelBounds (withUnit, readoutRow, uitest::isNotPaper);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_NEAR (text.getCentreX(), 52, 2);
    EXPECT_GT (uitest::countPixels (withUnit, readoutRow, isDark), 0) << "the number is in ink";

    ledra::Knob bare (laf, 96.0f, "", "");
    bare.setRange (0.0, 12.0, 0.1);
    bare.setValue (6.0);
    bare.setSize (104, 122);
    const auto numberOnly = uitest::pixelBounds (uitest::render (bare), readoutRow, uitest::isNotPaper);
    ASSERT_FALSE (numberOnly.isEmpty());
    EXPECT_NEAR (numberOnly.getCentreX(), 52, 2);
    EXPECT_LT (numberOnly.getWidth() + 8, text.getWidth()) << "the unit follows the number";
}

TEST_F (KnobPainting, UnitSitsOnTheNumbersBaseline)
{
    // Digits and "dB" have no descenders: on one baseline their lowest inked
    // rows coincide, while the unit is shorter than the number.
    knob.setRange (0.0, 48.0, 0.5);

    for (const double value : {0.0, 6.5, 48.0})
    {
        SCOPED_TRACE ("value " + juce::String (value));
        const auto image = paintAt (value);
        const juce::Rectangle<int> row (0, 100, 104, 22);

        // The widest run of blank columns is the two spaces between number and unit.
        int gapStart = -1, gapLength = 0, runStart = -1;

        for (int x = row.getX(); x <= row.getRight(); ++x)
        {
            const bool blank = x == row.getRight() || uitest::countPixels (image, {x, row.getY(), 1, row.getHeight()}, uitest::isNotPaper) == 0;

            if (blank && runStart < 0)
                runStart = x;

            if (! blank && runStart >= 0)
            {
                if (runStart > row.getX() && x - runStart > gapLength)
                {
                    gapStart = runStart;
                    gapLength = x - runStart;
                }

                runStart = -1;
            }
        }

        ASSERT_GE (gapLength, 6) << "no space between number and unit";
        const auto number = uitest::pixelBounds (image, row.withRight (gapStart), uitest::isNotPaper);
        const auto unit = uitest::pixelBounds (image, row.withLeft (gapStart + gapLength), uitest::isNotPaper);
        ASSERT_FALSE (number.isEmpty());
        ASSERT_FALSE (unit.isEmpty());

        EXPECT_NEAR (unit.getBottom(), number.getBottom(), 1) << "unit " << unit.toString() << ", number " << number.toString();
        EXPECT_LT (unit.getHeight(), number.getHeight() - 1) << "the unit is the smaller text";
        EXPECT_GT (uitest::darkestPixel (image, unit).getBrightness(), 0.3f) << "the unit is muted, not ink";
    }
}

TEST_F (KnobPainting, CaptionRowPushesTheGaugeDown)
{
    ledra::Knob captioned (laf, 96.0f, "BOOST", "dB");
    captioned.setRange (0.0, 12.0);
    captioned.setSize (captioned.getPreferredWidth(), captioned.getPreferredHeight());
    const auto withCaption = uitest::render (captioned);
    const auto without = paintAt (0.0);

    // The track's 12 o'clock point (150 of the 270 degrees) is 5 pixels below the gauge's top.
    EXPECT_TRUE (arcShows (without, 5.0f / 9.0f, isRuleGrey, 43.0f, 48.0f));
    EXPECT_TRUE (arcShows (withCaption, 5.0f / 9.0f, isRuleGrey, 43.0f, 66.0f));

    EXPECT_EQ (uitest::countPixels (without, {0, 0, 104, 4}, uitest::isNotPaper), 0);
    const auto caption = uitest::pixelBounds (withCaption, {0, 0, 104, 18}, uitest::isNotPaper);
    ASSERT_FALSE (caption.isEmpty());
    EXPECT_LE (caption.getBottom(), 14);
    EXPECT_NEAR (caption.getCentreX(), 52, 2);
}

TEST (Knob, SizesFontAndDragRangeFollowTheDiameter)
{
    ledra::LookAndFeel_Quillon laf;

    struct Case
    {
        float diameter;
        const char* label;
        int width, height;
        float valueFontHeight;
        int dragRange;
    };

    for (const auto& c : {Case {96.0f, "", 104, 122, 18.0f, 320},
                          Case {96.0f, "BOOST", 104, 140, 18.0f, 320},
                          Case {60.0f, "", 68, 86, 18.0f, 320},
                          Case {59.0f, "", 67, 85, 13.0f, 200},
                          Case {59.9f, "", 67, 85, 13.0f, 200}})
    {
        SCOPED_TRACE ("diameter " + juce::String (c.diameter) + ", label \"" + c.label + "\"");
        const ledra::Knob knob (laf, c.diameter, c.label, "dB");

        EXPECT_EQ (knob.getPreferredWidth(), c.width);
        EXPECT_EQ (knob.getPreferredHeight(), c.height);
        EXPECT_FLOAT_EQ (knob.getValueFont().getHeight(), c.valueFontHeight);
#if JUCE_WINDOWS
        // GDI typefaces carry the full font name and no style.
        EXPECT_EQ (knob.getValueFont().getTypefacePtr()->getName(), "DM Mono Light");
#else
        EXPECT_EQ (knob.getValueFont().getTypefacePtr()->getStyle(), "Light");
#endif
        EXPECT_EQ (knob.getMouseDragSensitivity(), c.dragRange);
    }
}

TEST (Knob, IsAVerticalDragRotaryWithoutTextBoxThatTakesFocus)
{
    ledra::LookAndFeel_Quillon laf;
    const ledra::Knob knob (laf, 96.0f, "", "dB");

    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE (knob.getWantsKeyboardFocus());

    const auto rotary = knob.getRotaryParameters();
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 7.0f / 6.0f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 8.0f / 3.0f);
    EXPECT_TRUE (rotary.stopAtEnd);
}
