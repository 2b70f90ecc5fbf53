#include "editor/GridPreview.h"
#include "EditorFixture.h"

using namespace ledra;

using ledra::padColour;

TEST (GridPreview, PadColoursUseTheBrightnessCurve)
{
    struct Case
    {
        ledra::PadCode code;
        juce::uint32 argb;
    };

    for (const auto& c : {Case {0x00, 0xFF2A2A26}, Case {0x05, 0xFF2A2A26}, Case {0x70, 0xFF2A2A26},
                          Case {0x7F, 0xFF00FF00}, Case {0x71, 0xFF003200}, Case {0x1F, 0xFFFF0000},
                          Case {0xC5, 0xFF000000}, Case {0xB8, juce::Colour::greyLevel (std::pow (8.0f / 15.0f, 0.6f)).getARGB()}})
        EXPECT_EQ (padColour (c.code).getARGB(), c.argb) << std::hex << (int) c.code;
}

TEST (GridPreview, GeometryAtTheFixedSize)
{
    const auto g = ledra::PreviewGeometry::forEditor (640, 445);
    ASSERT_TRUE (g.visible);
    EXPECT_EQ (g.area, juce::Rectangle<int> (208, 53, 416, 376));
    EXPECT_EQ (g.grid, juce::Rectangle<int> (268, 93, 296, 296));
    EXPECT_EQ (g.cell, 37);
    EXPECT_EQ (g.gx, 268);
    EXPECT_EQ (g.gy, 93);

    using R = juce::Rectangle<float>;
    const R expected[] = {{277.0f, 59.5f, 130.0f, 27.0f}, {580.5f, 102.0f, 27.0f, 130.0f}, {425.0f, 395.5f, 130.0f, 27.0f}, {224.5f, 250.0f, 27.0f, 130.0f}};

    for (int j = 0; j < 4; ++j)
        EXPECT_EQ (ledra::OrientationSelector::hitArea (j, g), expected[j]) << j;

    EXPECT_FALSE (ledra::PreviewGeometry::forEditor (283, 445).visible);
    EXPECT_TRUE (ledra::PreviewGeometry::forEditor (400, 445).visible);
    EXPECT_FALSE (ledra::PreviewGeometry::forEditor (640, 76).visible);
}

/** Colours equal up to rounding in the renderer. */
::testing::AssertionResult closeColours (juce::Colour actual, juce::Colour expected)
{
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 2; };

    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()) && actual.getAlpha() == expected.getAlpha())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not " << expected.toDisplayString (true);
}

class Preview : public EditorFixture
{
protected:
    /** The screen colour at the middle of a preview pad. */
    juce::Colour padOnScreen (const juce::Image& image, int row, int column)
    {
        return image.getPixelAt (268 + column * 37 + 18, 93 + row * 37 + 18);
    }
};

TEST_F (Preview, DawModeShowsTheDawPictureWhateverTheStyle)
{
    auto port = world.addVirtualPort ("DAW Port");
    rememberPortName ("DAW Port");
    startEditor();
    setMode (ledra::dawMode);
    setParameter (ledra::ParameterIds::meterStyle, 4.0f);
    tick();

    // Strip 3 at its lowest level: its bottom pad green. Strip 6 at the top
    // with its clip indication: its top pad red.
    dawSends (*port.input, {{0xD0, 0x21}, {0xD0, 0x5D}, {0xD0, 0x5E}});
    probe->tick();

    const auto image = snapshot();
    EXPECT_TRUE (closeColours (padOnScreen (image, 7, 2), juce::Colour (0xFF00FF00)));
    EXPECT_TRUE (closeColours (padOnScreen (image, 0, 5), juce::Colour (0xFFFF0000)));
    EXPECT_TRUE (closeColours (padOnScreen (image, 3, 3), juce::Colour (0xFF2A2A26)));
}

TEST_F (Preview, WideShowsTwoIdenticalGroupsUpright)
{
    startEditor();
    setParameter (ledra::ParameterIds::meterStyle, 3.0f);
    setParameter (ledra::ParameterIds::orientation, 1.0f); // ignored by the preview
    feedLevels (1.0f, 0.2512f);                            // six pads and three
    probe->tick();

    const auto image = snapshot();

    for (int row = 0; row < 8; ++row)
    {
        for (int column = 1; column < 8; ++column)
        {
            const int groupStart = column < 4 ? 0 : 4;
            EXPECT_EQ (padOnScreen (image, row, column), padOnScreen (image, row, groupStart)) << row << "," << column;
        }
    }

    EXPECT_TRUE (closeColours (padOnScreen (image, 7, 0), juce::Colour (0xFF00FF00)));
    EXPECT_TRUE (closeColours (padOnScreen (image, 2, 0), padColour (0x3F)));
    EXPECT_TRUE (closeColours (padOnScreen (image, 1, 0), juce::Colour (0xFF2A2A26)));
    EXPECT_TRUE (closeColours (padOnScreen (image, 5, 4), padColour (0x6F)));
    EXPECT_TRUE (closeColours (padOnScreen (image, 4, 4), juce::Colour (0xFF2A2A26)));
}

TEST_F (Preview, SelectorClicksSetTheOrientation)
{
    startEditor();
    probe->tick();
    snapshot(); // a paint sets the hit areas

    struct Case
    {
        float x, y;
        int orientation;
    };

    for (const auto& c : {Case {300, 70, 0}, Case {238, 300, 2}, Case {238, 240, 2}, Case {590, 120, 3},
                          Case {430, 400, 1}, Case {100, 100, 1}})
    {
        clickAt (c.x, c.y);
        EXPECT_EQ (processor().intParameter (ledra::ParameterIds::orientation), c.orientation) << c.x << "," << c.y;
    }
}

TEST_F (Preview, ChosenSelectorIsFilled)
{
    startEditor();
    setParameter (ledra::ParameterIds::orientation, 2.0f);
    probe->tick();
    const auto image = snapshot();
    // Slot 0 of the left selector (centre 238, 315 - 1.5 * 37): filled square,
    // arrow in paper; the top selector's slots are plain paper with rule arrows.
    EXPECT_EQ (image.getPixelAt (238 - 12, 315 - 55 - 12), ledra::Palette::accent);
    EXPECT_EQ (image.getPixelAt (342 - 55 - 12, 73 - 12), ledra::Palette::paper);
}

// What the musician holds down on the Launchpad shows in the preview while
// held: a pad as a ring on its upright cell, an arrow in the chosen
// orientation's selector, which pictures the device's row of arrows.
TEST_F (Preview, APressShowsWhileHeld)
{
    auto port = world.addVirtualPort ("DAW Port");
    rememberPortName ("DAW Port");
    auto lp = startWithLaunchpad();
    attachToEditor();
    setMode (ledra::dawMode);
    setParameter (ledra::ParameterIds::orientation, 1.0f); // upside down: strip 3's arm pad is LED 86
    tick();
    probe->tick();

    // On the ring, inside the pad of the upright cell (the bottom row, the third column).
    const auto ring = [this] { return snapshot().getPixelAt (268 + 2 * 37 + 3, 93 + 7 * 37 + 18); };
    const auto dark = ring();
    EXPECT_TRUE (closeColours (dark, juce::Colour (0xFF2A2A26)));

    ASSERT_TRUE (lp->press (86));
    tick();
    probe->tick();
    EXPECT_EQ (window->getEngine().heldButtons().count(), 1u);
    EXPECT_TRUE (closeColours (ring(), ledra::Palette::paper)) << "held";

    ASSERT_TRUE (lp->release (86));
    tick();
    probe->tick();
    EXPECT_TRUE (closeColours (ring(), dark)) << "let go";

    // The right arrow: the last slot of the chosen selector (below the grid, orientation 1) turns ink.
    const auto slot = ledra::OrientationSelector::centre (2, ledra::PreviewGeometry::forEditor (640, 445)).translated (1.5f * 37.0f, 0.0f);
    const auto slotCorner = [&] { return snapshot().getPixelAt ((int) slot.x - 12, (int) slot.y - 12); };
    EXPECT_EQ (slotCorner(), ledra::Palette::accent);
    ASSERT_TRUE (lp->press (94));
    tick();
    probe->tick();
    EXPECT_EQ (slotCorner(), ledra::Palette::ink);
    ASSERT_TRUE (lp->release (94));
    tick();
    probe->tick();
    EXPECT_EQ (slotCorner(), ledra::Palette::accent);
}
