#pragma once

#include "../ui/UiTestSupport.h"
#include "WindowFixture.h"
#include "editor/AppEditor.h"

namespace ledra
{
/** Reads the editor's controls and areas for the tests. */
class AppEditorProbe
{
public:
    explicit AppEditorProbe (AppEditor& e)
        : editor (e) {}

    juce::ComboBox& launchpadSelector() { return editor.launchpadSelector; }
    juce::ComboBox& portSelector() { return editor.portSelector; }
    juce::ComboBox& protocolSelector() { return editor.protocolSelector; }
    juce::Label& protocolLabel() { return editor.protocolLabel; }
    DeviceChooser& launchpadChooser() { return editor.launchpadChooser; }
    juce::ComboBox& styleSelector() { return editor.styleSelector; }
    juce::Label& launchpadLabel() { return editor.launchpadLabel; }
    juce::Label& portLabel() { return editor.portLabel; }
    juce::Label& styleLabel() { return editor.styleLabel; }
    juce::Label& boostLabel() { return editor.boostLabel; }
    Knob& boostKnob() { return editor.boostKnob; }
    SwitchButton& monoButton() { return editor.monoButton; }
    SwitchButton& holdButton() { return editor.holdButton; }
    juce::TextButton& audioSettingsButton() { return editor.audioSettingsButton; }
    ModeTab& audioTab() { return editor.audioTab; }
    ModeTab& mcuTab() { return editor.mcuTab; }
    StatusLine& statusLine() { return editor.statusLine; }
    juce::Rectangle<int> warningsArea() const { return editor.warningsArea; }
    juce::Rectangle<float> moreHelpArea() const { return editor.moreHelpArea; }
    juce::Rectangle<float> orientationArea (int j) const { return editor.orientationAreas[(size_t) j]; }
    void tick() { editor.timerCallback(); }
    void stopTimer() { static_cast<juce::Timer&> (editor).stopTimer(); }
    void startTimer() { static_cast<juce::Timer&> (editor).startTimer (AppEditor::movingTickMs); }

private:
    AppEditor& editor;
};
} // namespace ledra

/** A window on simulated devices whose editor is ticked by hand. */
class EditorFixture : public WindowFixture
{
protected:
    void startEditor()
    {
        startWindow();
        attachToEditor();
    }

    /** Finds the window's editor and stops its timer: the test ticks it. */
    void attachToEditor()
    {
        auto* content = dynamic_cast<ledra::AppWindow::ContentComponent*> (window->getContentComponent());
        ASSERT_NE (content, nullptr);
        editor = dynamic_cast<ledra::AppEditor*> (content->getEditor());
        ASSERT_NE (editor, nullptr);
        probe = std::make_unique<ledra::AppEditorProbe> (*editor);
        probe->stopTimer();
    }

    /** The editor as it would be on screen now, painted whole at a display scale. */
    juce::Image snapshot (float scale = 1.0f)
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    }

    juce::MouseEvent mouseAt (float x, float y) { return uitest::mouseAt (*editor, {x, y}); }

    void clickAt (float x, float y) { editor->mouseUp (mouseAt (x, y)); }

    /** Audio arrives: one block at these levels on the two inputs, as the
        audio thread gives it. A level above the meter's sets it at once. */
    void feedLevels (float left, float right)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int i = 0; i < 512; ++i)
        {
            buffer.setSample (0, i, left);
            buffer.setSample (1, i, right);
        }

        processor().processBlock (buffer, midi);
    }

    /** Silence until the meter has fallen all the way to nothing. */
    void feedSilenceUntilDark()
    {
        for (int block = 0; block < 20000 && processor().levelMeter().channels[0].level.load() + processor().levelMeter().channels[1].level.load() > 0.0f; ++block)
            feedLevels (0.0f, 0.0f);
    }

    /** The DAW sends these messages on its port, and the window draws them. */
    void dawSends (sim::InputDevice& port, std::initializer_list<std::initializer_list<int>> messages)
    {
        for (const auto& m : messages)
            ASSERT_TRUE (port.send (m));

        tick();
    }

    ledra::AppEditor* editor = nullptr;
    std::unique_ptr<ledra::AppEditorProbe> probe;
};
