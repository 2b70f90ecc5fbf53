#include "editor/AppEditor.h"

#include "devices/LaunchpadIdentity.h"
#include "editor/DeviceControls.h"
#include "editor/GridPreview.h"
#include "editor/WarningsSection.h"
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"
#include "ui/HelpPanel.h"
#include "ui/Palette.h"
#include "ui/TextHelpers.h"

namespace ledra
{

namespace
{
    // The header: the title above the left column, the two tabs beside it.
    constexpr int headerWidth = 192;
    constexpr int tabBarHeight = 36;
    constexpr float titleGap = 2.0f; // between the title's mark and its name

    // The left column: each control under its label, 14 px in from the edges.
    constexpr int columnMargin = 14;
    constexpr int columnTop = 51;
    constexpr int columnWidth = 164;
    constexpr int labelHeight = 14;
    constexpr int labelGap = 4;
    constexpr int controlHeight = 28;
    constexpr int sectionGap = 8;       // between sections, and the least room above the boost knob
    constexpr int styleSectionGap = 14; // the style stands a little further from the Launchpad
    constexpr int switchWidth = 76;     // the mono and hold switches, side by side
    constexpr int monoHeight = 40;

    constexpr float labelFontHeight = 12.0f;
    constexpr float labelKerning = 0.1f;
} // namespace

AppEditor::AppEditor (AppProcessor& processorToEdit, DeviceControls& devicesShown)
    : juce::AudioProcessorEditor (processorToEdit),
      appProcessor (processorToEdit),
      devices (devicesShown)
{
    if (&getLookAndFeel() != &lookAndFeel)
        setLookAndFeel (&lookAndFeel);

    titleFont = lookAndFeel.getMonoFont (24.0f, 400).withExtraKerningFactor (0.02f);
    titleMarkWidth = textWidth (titleFont, "\\");
    titleNameWidth = textWidth (titleFont, "Ledra");

    // Paper covers every pixel, so nothing behind the editor needs painting.
    setOpaque (true);
    setSize (editorWidth, editorHeight);

    styleSectionLabel (launchpadLabel, "Launchpad");
    addAndMakeVisible (launchpadLabel);
    launchpadSelector.setJustificationType (juce::Justification::centred);
    refreshLaunchpadList();
    launchpadSelector.onChange = [this] { launchpadChosen(); };
    addAndMakeVisible (launchpadSelector);

    audioTab.onClick = [this] { setParameterValue (ParameterIds::mode, audioMode); };
    mcuTab.onClick = [this] { setParameterValue (ParameterIds::mode, dawMode); };
    addAndMakeVisible (audioTab);
    addAndMakeVisible (mcuTab);

    styleSectionLabel (portLabel, "Virtual MIDI Port");
    addAndMakeVisible (portLabel);
    portSelector.setJustificationType (juce::Justification::centred);
    refreshPortList();
    portSelector.onChange = [this] { portChosen(); };
    addAndMakeVisible (portSelector);

    styleSectionLabel (protocolLabel, "DAW Protocol");
    addAndMakeVisible (protocolLabel);
    protocolSelector.setJustificationType (juce::Justification::centred);

    for (const auto protocol : {DawProtocol::mackieControl, DawProtocol::hui})
        protocolSelector.addItem (dawProtocolName (protocol), (int) protocol + 1);

    showProtocol();
    protocolSelector.onChange = [this] { devices.chooseDawProtocol ((DawProtocol) (protocolSelector.getSelectedId() - 1)); };
    addAndMakeVisible (protocolSelector);

    styleSectionLabel (styleLabel, "Style");
    addAndMakeVisible (styleLabel);
    for (const auto* name : meterStyleNames)
        styleSelector.addItem (name, styleSelector.getNumItems() + 1);
    styleSelector.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (styleSelector);

    if (auto* parameter = appProcessor.parameterState().getParameter (ParameterIds::meterStyle))
        styleAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*parameter, styleSelector);

    styleSectionLabel (boostLabel, "Boost");
    addAndMakeVisible (boostLabel);
    addAndMakeVisible (boostKnob);

    if (auto* parameter = appProcessor.parameterState().getParameter (ParameterIds::boostDb))
        boostAttachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, boostKnob);

    audioSettingsButton.setButtonText ("Audio Settings...");
    audioSettingsButton.onClick = [this] { devices.openAudioSettings(); };
    addAndMakeVisible (audioSettingsButton);

    monoButton.setButtonText ("Mono Sum");
    monoButton.setClickingTogglesState (true);
    addAndMakeVisible (monoButton);

    if (auto* parameter = appProcessor.parameterState().getParameter (ParameterIds::monoSum))
        monoAttachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, monoButton);

    holdButton.setButtonText ("Peak Hold");
    holdButton.setClickingTogglesState (true);
    addAndMakeVisible (holdButton);

    if (auto* parameter = appProcessor.parameterState().getParameter (ParameterIds::peakHold))
        holdAttachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, holdButton);

    addAndMakeVisible (statusLine);

    updateTabs();
    showPreview();
    resized();
    startTimer (movingTickMs);
}

AppEditor::~AppEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

//==============================================================================
void AppEditor::styleSectionLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text.toUpperCase(), juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Regular", labelFontHeight).withExtraKerningFactor (labelKerning));
    label.setColour (juce::Label::textColourId, Palette::muted);
}

void AppEditor::setParameterValue (const char* id, int value)
{
    appProcessor.parameterState().getParameterAsValue (id).setValue (value);
    wake();
}

void AppEditor::resized()
{
    const int width = getWidth(), height = getHeight();
    const int left = std::min (width, headerWidth);
    const int rest = width - left;
    const int half = rest / 2;
    const int tabHeight = std::min (height, tabBarHeight);
    audioTab.setBounds (left, 0, half, tabHeight);
    mcuTab.setBounds (left + half, 0, rest - half, tabHeight);

    // The status line runs along the bottom of the preview, in the margin
    // below the selectors, where it moves nothing else.
    const auto geometry = PreviewGeometry::forEditor (width, height);
    statusLine.setBounds (geometry.area.getX(), geometry.area.getBottom() - 2, geometry.area.getWidth(), std::max (0, height - geometry.area.getBottom()));

    if (geometry.visible)
        for (int j = 0; j < 4; ++j)
            orientationAreas[(size_t) j] = OrientationSelector::hitArea (j, geometry);

    juce::Rectangle<int> column (columnMargin, columnTop, columnWidth, std::max (0, height - columnTop - columnMargin));

    const auto pair = [&column] (juce::Component& label, juce::Component& control) {
        label.setBounds (column.removeFromTop (labelHeight));
        column.removeFromTop (labelGap);
        control.setBounds (column.removeFromTop (controlHeight));
    };

    pair (launchpadLabel, launchpadSelector);

    if (appProcessor.intParameter (ParameterIds::mode) != audioMode)
    {
        column.removeFromTop (sectionGap);
        pair (portLabel, portSelector);
        column.removeFromTop (sectionGap);
        pair (protocolLabel, protocolSelector);
        column.removeFromTop (sectionGap);

        // The DAW meters hold their peaks too.
        holdButton.setBounds (column.getX() + (column.getWidth() - switchWidth) / 2, column.getY(), switchWidth, monoHeight);
        column.removeFromTop (std::min (monoHeight, column.getHeight()));
        warningsArea = column;
        warnings.setArea (warningsArea, lookAndFeel);
        moreHelpArea = warnings.linkArea();
        return;
    }

    warningsArea = {};
    warnings.setArea (warningsArea, lookAndFeel);
    moreHelpArea = {};
    column.removeFromTop (styleSectionGap);
    pair (styleLabel, styleSelector);

    // The boost group (its label, the knob and the mono switch) sits in the
    // middle of the room left above the audio settings button.
    const int knobHeight = boostKnob.getPreferredHeight();
    const int group = labelHeight + labelGap + knobHeight + monoHeight + controlHeight;
    const int spacer = std::min (std::max (sectionGap, (column.getHeight() - group) / 2), column.getHeight());
    column.removeFromTop (spacer);

    boostLabel.setBounds (column.removeFromTop (labelHeight));
    column.removeFromTop (labelGap);

    const int knobWidth = boostKnob.getPreferredWidth();
    boostKnob.setBounds (column.getX() + column.getWidth() / 2 - knobWidth / 2, column.getY(), knobWidth, knobHeight);
    column.removeFromTop (std::min (knobHeight, column.getHeight()));

    const int switchesX = column.getX() + (column.getWidth() - 2 * switchWidth) / 2;
    monoButton.setBounds (switchesX, column.getY(), switchWidth, monoHeight);
    holdButton.setBounds (switchesX + switchWidth, column.getY(), switchWidth, monoHeight);
    column.removeFromTop (std::min (monoHeight, column.getHeight()));

    audioSettingsButton.setBounds (column.removeFromBottom (controlHeight));
}

//==============================================================================
void AppEditor::paint (juce::Graphics& g)
{
    // Most paints cover a few pads or the status line: what lies outside the
    // clip region is skipped.
    const int height = getHeight();
    g.fillAll (Palette::paper);

    if (g.clipRegionIntersects ({0, 0, headerWidth, tabBarHeight}))
    {
        const juce::String mark ("\\"), name ("Ledra");
        const float markWidth = titleMarkWidth, nameWidth = titleNameWidth;
        const float x0 = ((float) headerWidth - (markWidth + titleGap + nameWidth)) / 2.0f;
        const auto titleHeight = (float) tabBarHeight;
        g.setFont (titleFont);
        g.setColour (Palette::accent);
        g.drawText (mark, juce::Rectangle<float> (x0, 0.0f, markWidth + 1.0f, titleHeight), juce::Justification::centredLeft, false);
        g.setColour (Palette::ink);
        g.drawText (name, juce::Rectangle<float> (x0 + markWidth + titleGap, 0.0f, nameWidth + 4.0f, titleHeight), juce::Justification::centredLeft, false);
    }

    g.setColour (Palette::rule);
    // The rule between the left column and the preview starts under the tab bar's rule.
    g.fillRect (headerWidth, tabBarHeight + 1, 1, height - tabBarHeight - 1);

    if (g.clipRegionIntersects (warnings.getArea()))
        warnings.paint (g);

    paintGridPreview (g, PreviewGeometry::forEditor (getWidth(), height), preview.orientation(), preview.codes(), preview.presses());
}

std::array<PadCode, gridCells> AppEditor::previewCodes() const
{
    const int mode = appProcessor.intParameter (ParameterIds::mode);

    if (mode == dawMode)
        return devices.dawPicture();

    return mode == audioMode ? appProcessor.uprightPicture() : std::array<PadCode, gridCells> {};
}

void AppEditor::paintOverChildren (juce::Graphics& g)
{
    const int width = getWidth();
    g.setColour (Palette::rule);
    g.fillRect (headerWidth + (width - headerWidth) / 2, 0, 1, tabBarHeight);

    const bool audioActive = audioTab.isActive();

    if (audioActive)
        g.fillRect (headerWidth, 0, 1, tabBarHeight);

    const auto& active = audioActive ? audioTab : mcuTab;
    const int tx = active.getX(), tw = active.getWidth();
    g.fillRect (0, tabBarHeight, tx, 1);
    g.fillRect (tx + tw, tabBarHeight, width - tw - tx, 1);
}

//==============================================================================
void AppEditor::refreshLaunchpadList()
{
    const auto& lists = devices.deviceLists();
    const auto current = devices.launchpadIdentifier();

    // The window checks the device lists; nothing to do until they or the choice change.
    if (launchpadShown.generation == lists.generation() && launchpadShown.current == current)
        return;

    launchpadShown = {lists.generation(), current};
    launchpadChooser.show (
        lists.outputs(),
        [&current] (const juce::MidiDeviceInfo& device) { return current.isNotEmpty() && device.identifier == current; },
        [] (const juce::MidiDeviceInfo& device) { return launchpadPortLabel (device.name); });
}

void AppEditor::launchpadChosen()
{
    juce::MidiDeviceInfo device;
    const auto choice = launchpadChooser.chosen (device);

    if (choice == DeviceChooser::Choice::none)
        devices.chooseLaunchpad ({});
    else if (choice == DeviceChooser::Choice::device)
        devices.chooseLaunchpad (device.identifier);
}

void AppEditor::refreshPortList()
{
    const auto& lists = devices.deviceLists();
    const auto current = devices.mcuPortName();

    if (portShown.generation == lists.generation() && portShown.current == current)
        return;

    portShown = {lists.generation(), current};
    portChooser.show (lists.inputs(), [&current] (const juce::MidiDeviceInfo& device) { return current.isNotEmpty() && device.name == current; });
}

void AppEditor::showProtocol()
{
    const int id = (int) devices.dawProtocol() + 1;

    if (protocolSelector.getSelectedId() != id)
        protocolSelector.setSelectedId (id, juce::dontSendNotification);
}

void AppEditor::portChosen()
{
    juce::MidiDeviceInfo device;
    const auto choice = portChooser.chosen (device);

    // A stale entry is a port that went away: choosing it changes nothing.
    if (choice != DeviceChooser::Choice::stale)
        devices.chooseMcuPort (choice == DeviceChooser::Choice::device ? device.name : juce::String());
}

//==============================================================================
void AppEditor::timerCallback()
{
    const int mode = appProcessor.intParameter (ParameterIds::mode);
    const int style = appProcessor.intParameter (ParameterIds::meterStyle);
    bool changed = false;

    if (mode != cachedMode || style != cachedStyle)
    {
        updateModeControls (mode, style);
        changed = true;
    }

    updateTabs();
    refreshLaunchpadList();

    if (mode == dawMode)
    {
        refreshPortList();
        showProtocol();
    }

    // Each of these repaints only what changed, if anything did.
    changed = showPreview() || changed;
    changed = statusLine.show (DeviceStatus::of (appProcessor, devices)) || changed;
    pace (changed);
}

void AppEditor::pace (bool changed)
{
    quietTicks = changed ? 0 : quietTicks + 1;

    // A second with nothing to show: a look four times a second is enough
    // for the status line; a picture drawn wakes it (wake). A timer someone
    // else stopped stays stopped.
    if (! isTimerRunning())
        return;

    if (quietTicks >= quietTicksBeforeRest && getTimerInterval() == movingTickMs)
        startTimer (restingTickMs);
    else if (changed && getTimerInterval() != movingTickMs)
        startTimer (movingTickMs);
}

void AppEditor::wake()
{
    quietTicks = 0;

    if (isTimerRunning() && getTimerInterval() != movingTickMs)
        startTimer (movingTickMs);
}

void AppEditor::setWindowShown (bool shown)
{
    if (shown == windowShown)
        return;

    windowShown = shown;

    if (! shown)
    {
        restingWhileHidden = isTimerRunning();
        stopTimer();
        return;
    }

    if (! restingWhileHidden)
        return;

    // What changed meanwhile is shown at once.
    restingWhileHidden = false;
    startTimer (movingTickMs);
    timerCallback();
}

bool AppEditor::showPreview()
{
    const int orientation = appProcessor.intParameter (ParameterIds::orientation);
    return preview.show (previewCodes(), orientation, PreviewGeometry::forEditor (getWidth(), getHeight()), *this,
                         PreviewPresses::of (devices.heldButtons(), orientation));
}

void AppEditor::updateModeControls (int mode, int style)
{
    cachedMode = mode;
    cachedStyle = style;

    const bool audio = mode == audioMode;

    for (auto* component : std::initializer_list<juce::Component*> {&styleSelector, &styleLabel, &boostKnob, &boostLabel, &audioSettingsButton, &monoButton})
        component->setVisible (audio);

    portSelector.setVisible (! audio);
    portLabel.setVisible (! audio);
    protocolSelector.setVisible (! audio);
    protocolLabel.setVisible (! audio);

    const auto font = lookAndFeel.getUIFont (labelFontHeight, 600).withExtraKerningFactor (labelKerning);
    const auto emphasise = [&font] (juce::Label& label) {
        label.setFont (font);
        label.setColour (juce::Label::textColourId, Palette::accent);
    };

    emphasise (launchpadLabel);

    if (audio)
    {
        emphasise (styleLabel);
        emphasise (boostLabel);
    }
    else
    {
        emphasise (portLabel);
        emphasise (protocolLabel);
    }

    resized();
    repaint();
}

void AppEditor::updateTabs()
{
    const int mode = appProcessor.intParameter (ParameterIds::mode);
    audioTab.setActive (mode == audioMode);
    mcuTab.setActive (mode == dawMode);
}

void AppEditor::openSetupGuide()
{
    HelpPanel::showSetupGuide (lookAndFeel);
}

//==============================================================================
bool AppEditor::isOverLink (juce::Point<float> position) const
{
    if (moreHelpArea.contains (position))
        return true;

    for (const auto& area : orientationAreas)
        if (area.contains (position))
            return true;

    return false;
}

void AppEditor::mouseMove (const juce::MouseEvent& event)
{
    setMouseCursor (isOverLink (event.getPosition().toFloat()) ? juce::MouseCursor::PointingHandCursor
                                                               : juce::MouseCursor::NormalCursor);
}

void AppEditor::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void AppEditor::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getPosition().toFloat();

    if (moreHelpArea.contains (position))
    {
        openSetupGuide();
        return;
    }

    for (int j = 0; j < 4; ++j)
    {
        if (orientationAreas[(size_t) j].contains (position))
        {
            setParameterValue (ParameterIds::orientation, OrientationSelector::all()[(size_t) j].orientation);
            return;
        }
    }
}

} // namespace ledra
