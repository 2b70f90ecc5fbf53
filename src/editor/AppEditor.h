#pragma once

#include "editor/DeviceChooser.h"
#include "editor/GridPreview.h"
#include "editor/StatusLine.h"
#include "editor/WarningsSection.h"
#include "grid/PadCode.h"
#include "ui/Knob.h"
#include "ui/LookAndFeel_Quillon.h"
#include "ui/ModeTab.h"
#include "ui/SwitchButton.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

namespace ledra
{

class AppProcessor;
class DeviceControls;

/** The whole window content: the mode tabs, the Launchpad and virtual-port
    choosers, the audio controls, the warnings in MCU mode, a live preview
    of the grid with the orientation selectors and a line on the devices'
    state. It follows the parameters, the device lists and the devices'
    state by polling every 16 ms while anything moves and four times a
    second once nothing has for a second, and repaints only what changed;
    in a window not shown it does nothing. */
class AppEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    static constexpr int editorWidth = 640;
    static constexpr int editorHeight = 445;

    /** devices must outlive the editor. */
    AppEditor (AppProcessor& processor, DeviceControls& devices);
    ~AppEditor() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** Rebuild the choosers when the device names change. */
    void refreshLaunchpadList();
    void refreshPortList();

    /** One tick of the editor timer. */
    void timerCallback() override;

    /** Something it shows is moving (a picture drawn, a button held): back
        to 16 ms ticks from the next one. */
    void wake();

    /** The window was minimised or hidden (false) or shown again (true). */
    void setWindowShown (bool shown);

    /** The editor timer's period now, in milliseconds; 0 when stopped. */
    int tickPeriodMs() const noexcept { return getTimerInterval(); }

    static constexpr int movingTickMs = 16;
    static constexpr int restingTickMs = 250;
    static constexpr int quietTicksBeforeRest = 60;

private:
    friend class AppEditorProbe; // tests read the controls and areas

    void styleSectionLabel (juce::Label& label, const juce::String& text);
    void updateModeControls (int mode, int style);
    void updateTabs();
    void openSetupGuide();
    void launchpadChosen();
    void portChosen();
    void showProtocol();
    void setParameterValue (const char* id, int value);
    std::array<PadCode, gridCells> previewCodes() const;
    bool showPreview();
    void pace (bool changed);
    bool isOverLink (juce::Point<float> position) const;

    AppProcessor& appProcessor;
    DeviceControls& devices;
    LookAndFeel_Quillon lookAndFeel;
    juce::ComboBox launchpadSelector;
    juce::Label launchpadLabel;
    ModeTab audioTab {lookAndFeel, "Audio meter", Palette::accent};
    ModeTab mcuTab {lookAndFeel, "MCU meter", Palette::ink};
    juce::TextButton audioSettingsButton;
    juce::ComboBox styleSelector;
    Knob boostKnob {lookAndFeel, 96.0f, {}, "dB"};
    juce::Label styleLabel;
    juce::Label boostLabel;
    SwitchButton monoButton {lookAndFeel, "MONO"};
    SwitchButton holdButton {lookAndFeel, "HOLD"};
    std::unique_ptr<juce::ComboBoxParameterAttachment> styleAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> boostAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> monoAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> holdAttachment;
    juce::ComboBox portSelector;
    juce::Label portLabel;
    juce::ComboBox protocolSelector;
    juce::Label protocolLabel;
    juce::Rectangle<int> warningsArea;
    juce::Rectangle<float> moreHelpArea;
    std::array<juce::Rectangle<float>, 4> orientationAreas;
    int cachedMode = -1;
    int quietTicks = 0;
    bool windowShown = true;
    bool restingWhileHidden = false;
    int cachedStyle = -1;
    DeviceChooser launchpadChooser {launchpadSelector};
    DeviceChooser portChooser {portSelector};

    /** What a chooser was last shown from: the lists' generation and the current choice. */
    struct Shown
    {
        int generation = -1;
        juce::String current;
    };
    Shown launchpadShown, portShown;

    WarningsSection warnings;
    ShownPreview preview;
    StatusLine statusLine {lookAndFeel};
    juce::Font titleFont;
    float titleMarkWidth = 0.0f, titleNameWidth = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppEditor)
};

} // namespace ledra
