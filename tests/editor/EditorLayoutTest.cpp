#include "EditorFixture.h"
#include "ui/Palette.h"

using ledra::Palette::accent;
using ledra::Palette::paper;
using ledra::Palette::rule;

using EditorLayout = EditorFixture;

TEST_F (EditorLayout, AudioModeRectangles)
{
    startEditor();
    probe->tick();
    EXPECT_EQ (editor->getWidth(), 640);
    EXPECT_EQ (editor->getHeight(), 445);

    struct Case
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };

    for (const auto& c : {Case {&probe->audioTab(), {192, 0, 224, 36}},
                          Case {&probe->mcuTab(), {416, 0, 224, 36}},
                          Case {&probe->launchpadLabel(), {14, 51, 164, 14}},
                          Case {&probe->launchpadSelector(), {14, 69, 164, 28}},
                          Case {&probe->styleLabel(), {14, 111, 164, 14}},
                          Case {&probe->styleSelector(), {14, 129, 164, 28}},
                          Case {&probe->boostLabel(), {14, 190, 164, 14}},
                          Case {&probe->boostKnob(), {44, 208, 104, 122}},
                          Case {&probe->monoButton(), {46, 330, 100, 40}},
                          Case {&probe->audioSettingsButton(), {14, 403, 164, 28}}})
    {
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.component->getName() << " " << c.bounds.toString();
        EXPECT_TRUE (c.component->isVisible());
    }

    EXPECT_TRUE (probe->warningsArea().isEmpty());
    EXPECT_FALSE (probe->portSelector().isVisible());
    EXPECT_FALSE (probe->portLabel().isVisible());
}

TEST_F (EditorLayout, DawModeRectangles)
{
    startEditor();
    setMode (ledra::dawMode);
    probe->tick();

    EXPECT_EQ (probe->launchpadSelector().getBounds(), juce::Rectangle<int> (14, 69, 164, 28));
    EXPECT_EQ (probe->portLabel().getBounds(), juce::Rectangle<int> (14, 105, 164, 14));
    EXPECT_EQ (probe->portSelector().getBounds(), juce::Rectangle<int> (14, 123, 164, 28));
    EXPECT_EQ (probe->warningsArea(), juce::Rectangle<int> (14, 159, 164, 272));
    EXPECT_TRUE (probe->portSelector().isVisible());

    for (juce::Component* hidden : {(juce::Component*) &probe->styleSelector(), (juce::Component*) &probe->boostKnob(),
                                    (juce::Component*) &probe->monoButton(), (juce::Component*) &probe->audioSettingsButton(),
                                    (juce::Component*) &probe->styleLabel(), (juce::Component*) &probe->boostLabel()})
        EXPECT_FALSE (hidden->isVisible());
}

TEST_F (EditorLayout, SectionLabelsAreUpperCaseAndRestyledByTheFirstTick)
{
    startEditor();
    EXPECT_EQ (probe->launchpadLabel().getText(), "LAUNCHPAD");
    EXPECT_EQ (probe->portLabel().getText(), "VIRTUAL MIDI PORT");
    EXPECT_EQ (probe->styleLabel().getText(), "STYLE");
    EXPECT_EQ (probe->boostLabel().getText(), "BOOST");
    EXPECT_EQ (probe->styleLabel().findColour (juce::Label::textColourId), ledra::Palette::muted);
    EXPECT_TRUE (probe->portSelector().isVisible()); // everything shows until the first tick

    probe->tick();
    EXPECT_EQ (probe->styleLabel().findColour (juce::Label::textColourId), accent);
    EXPECT_EQ (probe->launchpadLabel().findColour (juce::Label::textColourId), accent);
    EXPECT_EQ (probe->portLabel().findColour (juce::Label::textColourId), ledra::Palette::muted); // hidden section unchanged
    EXPECT_FLOAT_EQ (probe->styleLabel().getFont().getHeight(), 12.0f);
}

TEST_F (EditorLayout, TabBarLinesFollowTheActiveTab)
{
    startEditor();
    probe->tick();
    auto image = snapshot();

    // Audio tab active: verticals at 192 and 416, bottom line except under 192..416.
    EXPECT_EQ (image.getPixelAt (192, 18), rule);
    EXPECT_EQ (image.getPixelAt (416, 18), rule);
    EXPECT_EQ (image.getPixelAt (100, 36), rule);
    EXPECT_EQ (image.getPixelAt (500, 36), rule);
    EXPECT_NE (image.getPixelAt (300, 36), rule);
    EXPECT_EQ (image.getPixelAt (300, 1), accent); // the active tab's bar

    setMode (ledra::dawMode);
    probe->tick();
    image = snapshot();
    EXPECT_NE (image.getPixelAt (192, 18), rule);
    EXPECT_EQ (image.getPixelAt (416, 18), rule);
    EXPECT_EQ (image.getPixelAt (100, 36), rule);
    EXPECT_EQ (image.getPixelAt (300, 36), rule);
    EXPECT_NE (image.getPixelAt (500, 36), rule);
    EXPECT_EQ (image.getPixelAt (500, 1), ledra::Palette::ink);
}

TEST_F (EditorLayout, HeaderAndDivider)
{
    startEditor();
    probe->tick();
    const auto image = snapshot();
    EXPECT_EQ (image.getPixelAt (192, 200), rule);
    EXPECT_EQ (image.getPixelAt (100, 440), paper);

    // The title: a green mark and the name in ink, centred over the column.
    const juce::Rectangle<int> header (0, 0, 192, 36);
    const auto isGreen = [] (juce::Colour p)
    { return p.getGreen() > p.getRed() + 40; };
    const auto isInk = [] (juce::Colour p)
    { return p.getPerceivedBrightness() < 0.3f; };
    const auto isMark = [] (juce::Colour p)
    { return p != paper; };
    EXPECT_GT (uitest::countPixels (image, header, isGreen), 10);
    EXPECT_GT (uitest::countPixels (image, header, isInk), 30);
    const auto title = uitest::pixelBounds (image, header, isMark);
    EXPECT_NEAR ((title.getX() + title.getRight() - 1) / 2.0, 96.0, 6.0);
}
