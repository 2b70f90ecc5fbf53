#include "EditorFixture.h"
#include "ui/Palette.h"

using namespace ledra;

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
                          Case {&probe->monoButton(), {20, 330, 76, 40}},
                          Case {&probe->holdButton(), {96, 330, 76, 40}},
                          Case {&probe->audioSettingsButton(), {14, 403, 164, 28}}})
    {
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.component->getName() << " " << c.bounds.toString();
        EXPECT_TRUE (c.component->isVisible());
    }

    EXPECT_TRUE (probe->warningsArea().isEmpty());
    EXPECT_FALSE (probe->portSelector().isVisible());
    EXPECT_FALSE (probe->portLabel().isVisible());
    EXPECT_FALSE (probe->protocolSelector().isVisible());
    EXPECT_FALSE (probe->protocolLabel().isVisible());
}

TEST_F (EditorLayout, DawModeRectangles)
{
    startEditor();
    setMode (ledra::dawMode);
    probe->tick();

    EXPECT_EQ (probe->launchpadSelector().getBounds(), juce::Rectangle<int> (14, 69, 164, 28));
    EXPECT_EQ (probe->portLabel().getBounds(), juce::Rectangle<int> (14, 105, 164, 14));
    EXPECT_EQ (probe->portSelector().getBounds(), juce::Rectangle<int> (14, 123, 164, 28));
    EXPECT_EQ (probe->protocolLabel().getBounds(), juce::Rectangle<int> (14, 159, 164, 14));
    EXPECT_EQ (probe->protocolSelector().getBounds(), juce::Rectangle<int> (14, 177, 164, 28));
    EXPECT_EQ (probe->holdButton().getBounds(), juce::Rectangle<int> (58, 213, 76, 40));
    EXPECT_EQ (probe->warningsArea(), juce::Rectangle<int> (14, 253, 164, 178));
    EXPECT_TRUE (probe->portSelector().isVisible());
    EXPECT_TRUE (probe->holdButton().isVisible());
    EXPECT_TRUE (probe->protocolSelector().isVisible());
    EXPECT_EQ (probe->protocolLabel().getText(), "DAW PROTOCOL");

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
    const auto isGreen = [] (juce::Colour p) { return p.getGreen() > p.getRed() + 40; };
    const auto isInk = [] (juce::Colour p) { return p.getPerceivedBrightness() < 0.3f; };
    const auto isMark = [] (juce::Colour p) { return p != paper; };
    EXPECT_GT (uitest::countPixels (image, header, isGreen), 10);
    EXPECT_GT (uitest::countPixels (image, header, isInk), 30);
    const auto title = uitest::pixelBounds (image, header, isMark);
    EXPECT_NEAR ((title.getX() + title.getRight() - 1) / 2.0, 96.0, 6.0);
}

// The section labels are given Inter at weight 600: on screen they carry
// as much ink as the text set in Inter SemiBold, clearly more than in the
// Medium or Regular faces.
TEST_F (EditorLayout, SectionLabelsAreDrawnAtTheWeightTheyAreGiven)
{
    const auto inkOf = [] (const juce::Image& image, juce::Rectangle<int> area) {
        double ink = 0.0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ink += (double) std::max (0.0f, paper.getBrightness() - image.getPixelAt (x, y).getBrightness());

        return ink;
    };

    const auto inkInFace = [&inkOf] (const char* resource, const juce::String& text, juce::Rectangle<int> area) {
        const auto bytes = ledra::findResource (resource);
        const auto face = juce::Typeface::createSystemTypefaceFor (bytes.data, bytes.size);
        const auto image = uitest::draw (area.getWidth(), area.getHeight(), [&] (juce::Graphics& g) {
                                             g.setFont (juce::Font (face).withHeight (12.0f).withExtraKerningFactor (0.1f));
                                             g.setColour (accent);
                                             g.drawText (text, area.withZeroOrigin().reduced (5, 1), juce::Justification::centred, false); });
        return inkOf (image, image.getBounds());
    };

    startEditor();

    for (const int mode : {ledra::audioMode, ledra::dawMode})
    {
        setMode (mode);
        probe->tick();
        const auto image = snapshot();

        for (auto* label : {&probe->launchpadLabel(), &probe->styleLabel(), &probe->portLabel()})
        {
            if (! label->isVisible())
                continue;

            SCOPED_TRACE (label->getText());
            const auto area = label->getBounds();
            const double onScreen = inkOf (image, area);
            const double semiBold = inkInFace ("InterSemiBold_ttf", label->getText(), area);
            const double medium = inkInFace ("InterMedium_ttf", label->getText(), area);
            const double regular = inkInFace ("InterRegular_ttf", label->getText(), area);

            EXPECT_GT (medium, regular * 1.05);
            EXPECT_GT (semiBold, medium * 1.05);
            EXPECT_NEAR (onScreen, semiBold, semiBold * 0.01);
        }
    }
}
