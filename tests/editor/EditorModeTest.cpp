#include "EditorFixture.h"
#include "editor/WarningsSection.h"
#include "ui/Palette.h"

using namespace ledra;

using EditorMode = EditorFixture;

TEST_F (EditorMode, ClickingMcuMeterSwitchesWithinOneTick)
{
    startEditor();
    probe->tick();
    probe->mcuTab().onClick();
    probe->tick();

    EXPECT_FALSE (probe->styleSelector().isVisible());
    EXPECT_FALSE (probe->boostKnob().isVisible());
    EXPECT_TRUE (probe->portSelector().isVisible());
    EXPECT_TRUE (probe->portLabel().isVisible());
    EXPECT_EQ (probe->portLabel().findColour (juce::Label::textColourId), ledra::Palette::accent);
    EXPECT_TRUE (probe->mcuTab().isActive());
    EXPECT_FALSE (probe->audioTab().isActive());

    snapshot();
    const auto link = probe->moreHelpArea();
    ASSERT_FALSE (link.isEmpty());
    EXPECT_TRUE (probe->warningsArea().toFloat().contains (link));

    // The section: the heading near its top, the link in blue, keywords in green.
    const auto image = snapshot();
    const juce::Rectangle<int> section (14, 159, 164, 272);
    const auto isBlue = [] (juce::Colour p) { return p.getBlue() > 200 && p.getRed() < 120; };
    const auto isGreen = [] (juce::Colour p) { return p.getGreen() > p.getRed() + 40 && p.getGreen() > p.getBlue() + 20; };
    EXPECT_GT (uitest::countPixels (image, section, isBlue), 20);
    EXPECT_GT (uitest::countPixels (image, section, isGreen), 50);
}

TEST_F (EditorMode, BackToAudioHidesTheWarningsAndTheirLink)
{
    startEditor();
    setMode (ledra::dawMode);
    probe->tick();
    snapshot();
    const auto link = probe->moreHelpArea();
    ASSERT_FALSE (link.isEmpty());

    probe->audioTab().onClick();
    probe->tick();
    snapshot();
    EXPECT_TRUE (probe->moreHelpArea().isEmpty());
    EXPECT_TRUE (probe->warningsArea().isEmpty());

    const auto before = juce::Desktop::getInstance().getNumComponents();
    clickAt (link.getCentreX(), link.getCentreY());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), before) << "no dialog opens";
}

TEST_F (EditorMode, ChangingOnlyTheStyleKeepsTheArrangement)
{
    startEditor();
    probe->tick();
    const auto bounds = probe->boostKnob().getBounds();
    setParameter (ledra::ParameterIds::meterStyle, 4.0f);
    probe->tick();
    EXPECT_EQ (probe->boostKnob().getBounds(), bounds);
    EXPECT_TRUE (probe->boostKnob().isVisible());
}

TEST_F (EditorMode, WarningTextsAndTheirEmphasis)
{
    EXPECT_EQ (ledra::WarningsSection::heading, "WARNINGS");
    EXPECT_EQ (ledra::WarningsSection::claim,
               juce::String::fromUTF8 ("Your DAW might claim the LAUNCHPAD for itself. Set the Control Surface to \xe2\x80\x9cNone\xe2\x80\x9d to stop it."));
    EXPECT_EQ (ledra::WarningsSection::requirement, "MCU METER mode requires a VIRTUAL MIDI PORT.");
    EXPECT_EQ (ledra::WarningsSection::link, "MORE HELP");
}

TEST_F (EditorMode, PointerFeedbackOverSelectorsAndLink)
{
    startEditor();
    setMode (ledra::dawMode);
    probe->tick();
    snapshot();

    editor->mouseMove (mouseAt (300, 70));
    EXPECT_EQ (editor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    editor->mouseMove (mouseAt (238, 240));
    EXPECT_EQ (editor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    const auto link = probe->moreHelpArea();
    editor->mouseMove (mouseAt (link.getCentreX(), link.getCentreY()));
    EXPECT_EQ (editor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    editor->mouseExit (mouseAt (link.getCentreX(), link.getCentreY()));
    EXPECT_EQ (editor->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}
