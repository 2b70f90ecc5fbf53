#include "EditorFixture.h"
#include "RepaintRecorder.h"
#include "editor/GridPreview.h"
#include "editor/WarningsSection.h"
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"

#include <functional>

using namespace ledra;

namespace
{
const auto geometry = ledra::PreviewGeometry::forEditor (640, 445);

/** True when every rectangle of the list lies inside the area. */
::testing::AssertionResult within (const juce::RectangleList<int>& list, juce::Rectangle<int> area)
{
    for (const auto& r : list)
        if (! area.contains (r))
            return ::testing::AssertionFailure() << r.toString() << " lies outside " << area.toString();

    return ::testing::AssertionSuccess();
}

/** A paper-coloured picture of an editor-sized area with one piece drawn at a scale. */
juce::Image drawnAlone (float scale, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt (640 * scale), juce::roundToInt (445 * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (ledra::Palette::paper);
    paint (g);
    return image;
}

juce::Rectangle<int> scaled (juce::Rectangle<int> area, float scale)
{
    return (area.toFloat() * scale).getSmallestIntegerContainer();
}
} // namespace

class EditorRepaint : public EditorFixture
{
protected:
    /** A DAW port that sends, a Launchpad taken over, the editor ticked into a mode. */
    void startInMode (int mode)
    {
        port = world.addVirtualPort ("DAW Port");
        rememberPortName ("DAW Port");
        startWithLaunchpad();
        setMode (mode);
        tick (2);
        attachToEditor();
        probe->tick();
    }

    sim::MidiWorld::VirtualPort port;
};

TEST_F (EditorRepaint, NothingIsRepaintedWhileNothingChanges)
{
    startInMode (ledra::audioMode);

    for (const int mode : {ledra::audioMode, ledra::dawMode})
    {
        SCOPED_TRACE (mode == ledra::audioMode ? "Audio mode" : "DAW mode");
        setMode (mode);
        tick (2);
        probe->tick();
        auto& recorder = RepaintRecorder::installOn (*editor, 1.0f);
        recorder.catchUp();
        recorder.takeRepainted();

        // The window checks the devices several times meanwhile.
        for (int i = 0; i < 80; ++i)
        {
            tick();
            probe->tick();
        }

        EXPECT_TRUE (recorder.takeRepainted().isEmpty());
    }
}

// While nothing it shows moves, the editor looks four times a second; a
// picture drawn, a press or a click brings back its 16 ms ticks at once; in
// a minimised window it does nothing until the window is shown again.
TEST_F (EditorRepaint, TheEditorRestsWhileNothingMovesAndStopsWhileTheWindowIsNotShown)
{
    startInMode (ledra::audioMode);
    probe->startTimer();
    const auto quiet = [this] (int ticks) {
        for (int i = 0; i < ticks; ++i)
        {
            tick();
            probe->tick();
        }
    };

    // A second of nothing: resting. (The first ticks may still show what
    // the start changed.)
    quiet (3 * ledra::AppEditor::quietTicksBeforeRest);
    EXPECT_EQ (editor->tickPeriodMs(), 250);

    // Audio arrives (blocks enough for a frame): the window sees a picture
    // drawn and wakes the editor.
    feedLevels (1.0f, 0.5f);
    feedLevels (1.0f, 0.5f);
    tick();
    EXPECT_EQ (editor->tickPeriodMs(), 16);

    // Quiet again, then a click on an orientation.
    feedSilenceUntilDark();
    quiet (3 * ledra::AppEditor::quietTicksBeforeRest);
    ASSERT_EQ (editor->tickPeriodMs(), 250);
    const auto area = probe->orientationArea (1);
    clickAt (area.getCentreX(), area.getCentreY());
    EXPECT_EQ (editor->tickPeriodMs(), 16);

    // Minimised: stopped, whatever moves; shown again: ticking at once.
    editor->setWindowShown (false);
    EXPECT_EQ (editor->tickPeriodMs(), 0);
    feedLevels (1.0f, 0.5f);
    tick();
    EXPECT_EQ (editor->tickPeriodMs(), 0);
    editor->setWindowShown (true);
    EXPECT_EQ (editor->tickPeriodMs(), 16);
    probe->stopTimer();

    // The orientation is kept with the settings: the next test starts upright.
    processor().setIntParameter (ledra::ParameterIds::orientation, ledra::bottomToTop);
}

// Each change, made as the program makes it, marks only its own area dirty,
// and a screen that repaints only the dirty areas shows the same pixels as a
// whole paint, at the display scales of common screens.
TEST_F (EditorRepaint, EachChangeRepaintsItsOwnAreaAndMatchesAWholePaint)
{
    struct Step
    {
        const char* what;
        std::function<void()> change;
        juce::Rectangle<int> area; // the repainted area lies within it
    };

    const auto pad = [] (int row, int column) { return ledra::padArea (geometry, row, column); };
    const juce::Rectangle<int> whole (0, 0, 640, 445);

    startInMode (ledra::dawMode);
    const auto statusArea = probe->statusLine().getBounds();
    const auto knobArea = [this] { return probe->boostKnob().getBounds(); };

    const std::vector<Step> steps {
        {"one pad of the DAW picture", [this] { dawSends (*port.input, {{0x90, 0x05, 0x7F}}); }, // strip 6 armed
         pad (7, 5)},
        {"a pad at the grid's corner goes dark", [this] {
             dawSends (*port.input, {{0x90, 0x00, 0x7F}}); // strip 1 armed
             probe->tick();
             dawSends (*port.input, {{0x90, 0x00, 0x00}}); // and disarmed
         },
         pad (7, 0)},
        {"the DAW's port falls quiet", [this] { nowMs = nowMs + 3000.0; }, statusArea},
        {"the orientation", [this] { setParameter (ledra::ParameterIds::orientation, 2.0f); }, geometry.area},
        {"the mode", [this] { setMode (ledra::audioMode); tick(); }, whole},
        {"the left channel's level", [this] { feedLevels (1.0f, 0.0f); }, pad (0, 3).getUnion (pad (7, 3)).getUnion (statusArea)},
        {"the boost", [this] { probe->boostKnob().setValue (12.0, juce::sendNotificationSync); }, knobArea()},
        {"the style", [this] { setParameter (ledra::ParameterIds::meterStyle, 3.0f); }, whole},
    };

    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        // The audio meter falls dark (the audio thread meters in Audio mode only).
        setMode (ledra::audioMode);
        tick();
        feedSilenceUntilDark();
        setMode (ledra::dawMode);
        tick();
        ASSERT_TRUE (port.input->send ({0xB0, 0x7F, 0x00}));              // heard: the port is not quiet
        dawSends (*port.input, {{0x90, 0x05, 0x00}, {0x90, 0x00, 0x00}}); // no strip armed
        probe->boostKnob().setValue (0.0, juce::sendNotificationSync);
        setParameter (ledra::ParameterIds::meterStyle, 1.0f);
        setParameter (ledra::ParameterIds::orientation, 0.0f);
        probe->tick();

        auto& recorder = RepaintRecorder::installOn (*editor, scale);
        ASSERT_EQ (firstDifference (recorder.catchUp(), snapshot (scale)), "");

        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            recorder.takeRepainted();
            step.change();
            probe->tick();

            const auto repainted = recorder.takeRepainted();
            EXPECT_FALSE (repainted.isEmpty());
            EXPECT_TRUE (within (repainted, step.area));
            const auto& screen = recorder.catchUp();
            EXPECT_EQ (firstDifference (screen, snapshot (scale), {}, recorder.seams()), "");
        }
    }
}

// The warnings, the pads and the controls were once kept as 1x pictures and
// stretched on scaled screens: at every scale each piece of the editor's
// picture is what drawing that piece alone at that scale gives.
TEST_F (EditorRepaint, EveryPieceIsDrawnAtTheDisplayScale)
{
    startInMode (ledra::dawMode);

    // Every level the meters show, a clip pad and an arm pad.
    for (int strip = 0; strip < 7; ++strip)
        dawSends (*port.input, {{0xD0, strip << 4 | (strip * 2 + 1)}});

    dawSends (*port.input, {{0xD0, 0x0E}, {0x90, 0x07, 0x7F}});

    const ledra::LookAndFeel_Quillon laf;

    for (const int mode : {ledra::dawMode, ledra::audioMode})
    {
        setMode (mode);
        probe->tick();

        for (const float scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE (juce::String (mode == ledra::dawMode ? "DAW mode" : "Audio mode") + " at scale " + juce::String (scale));
            const auto screen = snapshot (scale);

            if (mode == ledra::dawMode)
            {
                ledra::WarningsSection warnings;
                warnings.setArea (probe->warningsArea(), laf);
                const auto alone = drawnAlone (scale, [&] (juce::Graphics& g) { warnings.paint (g); });
                EXPECT_EQ (firstDifference (screen, alone, scaled (probe->warningsArea(), scale)), "") << "warnings";
            }

            const auto codes = mode == ledra::dawMode ? window->getEngine().dawPicture() : std::array<ledra::PadCode, ledra::gridCells> {};
            const auto preview = drawnAlone (scale, [&] (juce::Graphics& g) { ledra::paintGridPreview (g, geometry, 0, codes); });
            const auto previewArea = geometry.area.withBottom (probe->statusLine().getY());
            EXPECT_EQ (firstDifference (screen, preview, scaled (previewArea, scale)), "") << "preview";

            // The controls of the column, each painted on its own over paper.
            for (auto* control : editor->getChildren())
            {
                if (! control->isVisible() || control->getX() >= 192)
                    continue;

                SCOPED_TRACE (control->getBounds().toString());
                const auto alone = drawnAlone (scale, [&] (juce::Graphics& g) {
                                                   g.setOrigin (control->getPosition());
                                                   control->paintEntireComponent (g, true); });
                EXPECT_EQ (firstDifference (screen, alone, scaled (control->getBounds(), scale)), "");
            }
        }
    }
}
