#include "app/AppWindow.h"

#include "editor/AppEditor.h"
#include "midi/StoredDefaultOutput.h"
#include "platform/Log.h"
#include "platform/SettingsFiles.h"
#include "platform/SuspendedTime.h"
#include "platform/WindowEvents.h"
#include "platform/WindowIdentity.h"
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"
#include "ui/HelpPanel.h"
#include "ui/ProgramIcon.h"
#include "ui/SettingsPanel.h"

//==============================================================================
AppWindow::ContentComponent::ContentComponent (ledra::AppProcessor* processorToEdit, ledra::DeviceControls& devices)
    : processor (processorToEdit)
{
    if (processor != nullptr)
    {
        editor = std::make_unique<ledra::AppEditor> (*processor, devices);
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight());
    }
    else
    {
        setSize (440, 240);
    }
}

AppWindow::ContentComponent::~ContentComponent()
{
    if (editor != nullptr)
        processor->editorBeingDeleted (editor.get());
}

void AppWindow::ContentComponent::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

//==============================================================================
AppWindow::AppWindow (MidiDevices& devices)
    : AppWindow (devices, Time {})
{
}

AppWindow::AppWindow (MidiDevices& devices, Time time)
    : juce::DocumentWindow ("Ledra: Launchpad Mini MK3",
                            juce::Colour (0xff0a0a0f),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            true),
      midiDevices (devices),
      clock (time.now ? std::move (time.now) : Clock ([] { return juce::Time::getMillisecondCounterHiRes(); })),
      suspendedClock (time.suspended ? std::move (time.suspended) : Clock (millisecondsSuspended)),
      clockTick ([this] {
          deliverWaitingWindowEvents();
          timerCallback();
      })
{
    dawFrame.reset();
    outboxScratch.reserve (ledra::AppProcessor::outboxBound);

    mainSettings = openSettingsFile (".settings");
    const auto restoredSetup = mainSettings->getXmlValue (audioSetupKey);
    pluginHolder = std::make_unique<juce::StandalonePluginHolder> (mainSettings.get(), false);
    midiDevices.attachDeviceManager (&pluginHolder->deviceManager, restoredSetup.get());
    deviceWatch.lists.refresh();
    deviceWatch.onLaunchpadLost = [this] { launchpadOutput.dropPending(); };
    deviceWatch.onLaunchpadBack = [this] (MidiOutputPort&) { takeOverLaunchpad(); };
    deviceWatch.onChecked = [this] (bool afterSleep) { devicesChecked (afterSleep); };

    settingsKeeper = std::make_unique<SettingsKeeper> (*mainSettings, *pluginHolder, deviceWatch.launchpad);

    pluginHolder->getMuteInputValue().setValue (false);
    midiDevices.addChangeListener (this);

    dawFrame.rateLimited = false;
    dawFrame.invalidate();

    deviceChoices = std::make_unique<DeviceChoices> (midiDevices, deviceWatch, mcuPort, pluginHolder->deviceManager, *settingsKeeper,
                                                     [this] (const juce::String& name) { openMcuPort (name); });

    // The native title bar first, so fitting the content does not count
    // the framework's own title bar and border.
    setUsingNativeTitleBar (true);
    setContentOwned (new ContentComponent (getAppProcessor(), *deviceChoices), true);
    setResizable (false, false);
    setAlwaysOnTop (false);
    centreWithSize (getWidth(), getHeight());
    identifyWindow (*this, ledra::programIcon());
    setVisible (true);

    startLaunchpad (storedDefaultOutput (restoredSetup.get()));

    if (! time.tickedByHand)
        clockTick.start (timerIntervalMs);
}

AppWindow::~AppWindow()
{
    closeDialogs();
    releaseLaunchpad();
    midiDevices.removeChangeListener (this);
    clearContentComponent();

    settingsKeeper->storeAll();
    midiDevices.attachDeviceManager (nullptr, nullptr);
    pluginHolder.reset(); // writes the device setup into the main settings
    deviceWatch.launchpad.storeIn (*mainSettings);
}

void AppWindow::closeDialogs()
{
    // The audio settings refer to the device manager and the guide was drawn
    // with the editor's fonts: neither may outlive the window.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
        {
            auto* content = dialog->getContentComponent();

            if (dynamic_cast<SettingsPanel*> (content) != nullptr || dynamic_cast<ledra::HelpPanel*> (content) != nullptr)
                delete dialog;
        }
    }
}

ledra::AppProcessor* AppWindow::getAppProcessor() const
{
    return pluginHolder != nullptr ? dynamic_cast<ledra::AppProcessor*> (pluginHolder->processor.get()) : nullptr;
}

void AppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

//==============================================================================
void AppWindow::startLaunchpad (const juce::MidiDeviceInfo& remembered)
{
    auto& launchpad = deviceWatch.launchpad;
    const auto state = launchpad.start (remembered);
    lastLaunchpadId = midiDevices.getDefaultOutputIdentifier();

    if (state == LaunchpadPresence::State::lost)
    {
        logLine ("Startup: remembered Launchpad not found, waiting for it: " + remembered.name);
        return;
    }

    if (launchpad.output() != nullptr)
    {
        logLine (juce::String::fromUTF8 ("Startup: remembered Launchpad found \xe2\x86\x92 takeover (id: ") + lastLaunchpadId + ")");
        takeOverLaunchpad();
    }
}

void AppWindow::takeOverLaunchpad()
{
    launchpadOutput.takeOver();

    // A device just taken over is dark: both sources send their picture whole.
    if (auto* processor = getAppProcessor())
        processor->fullFrameRequested.store (true);

    dawFrame.invalidate();
}

void AppWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto identifier = midiDevices.getDefaultOutputIdentifier();
    auto& launchpad = deviceWatch.launchpad;

    // The Launchpad being selected again after a replug: the watch takes it over.
    if (launchpad.isReselecting())
    {
        lastLaunchpadId = identifier;
        return;
    }

    const bool unchanged = identifier == lastLaunchpadId;
    lastLaunchpadId = identifier;

    if (unchanged)
        return;

    launchpad.followDefaultOutput();

    if (launchpad.output() != nullptr)
    {
        logLine (juce::String::fromUTF8 ("Device change \xe2\x86\x92 takeover triggered (id: ") + identifier + ")");
        takeOverLaunchpad();
    }

    logLine ("MIDI output changed: " + (identifier.isEmpty() ? juce::String ("disconnected") : identifier));
}

void AppWindow::releaseLaunchpad()
{
    if (launchpadReleased)
        return;

    launchpadReleased = true;
    clockTick.stop();
    closeMcuPort();
    launchpadOutput.release();
    pluginHolder->deviceManager.closeAudioDevice();
}

//==============================================================================
void AppWindow::timerCallback()
{
    deviceWatch.tick (clock(), suspendedClock());
    mcuPort.answerQuestions();
    settingsKeeper->tick();

    // Between the switch to programmer mode and the blanking nothing else goes out.
    if (launchpadOutput.continueTakeover())
        return;

    keepHouse();
    followMode();

    if (dawModeActive)
        renderDawTick();
    else
        renderAudioTick();
}

void AppWindow::keepHouse()
{
    if (++rateTicks < ratePeriodTicks)
        return;

    rateTicks = 0;
    const int inbound = mcuPort.inboundCount.exchange (0);
    const auto traffic = launchpadOutput.takeTraffic();

    if (inbound > 0 || traffic.audioSent > 0 || traffic.dawSent > 0)
    {
        juce::String line ("RATE in=");
        line << inbound << " audio=" << traffic.audioSent << " mcu=" << traffic.dawSent
             << " mcu_queue=" << (int) traffic.dawQueued << " audio_queue=" << (int) traffic.audioQueued;
        logLine (line);
    }

    if (++logCheckTicks >= logCheckPeriods)
    {
        logCheckTicks = 0;
        trimLog (logSizeCap);
    }
}

void AppWindow::followMode()
{
    auto* processor = getAppProcessor();

    if (processor == nullptr)
        return;

    const bool dawWanted = processor->intParameter (ledra::ParameterIds::mode) == ledra::dawMode;

    if (dawWanted && ! dawModeActive)
        switchToDaw (*processor);
    else if (! dawWanted && dawModeActive)
        switchToAudio (*processor);
}

void AppWindow::switchToDaw (ledra::AppProcessor& processor)
{
    logLine (juce::String::fromUTF8 ("MODE SWITCH \xe2\x86\x92 DAW"));
    dawModeActive = true;
    processor.mcuActive.store (true);
    dawFrame.clear();
    dawFrame.invalidate();

    // Retried when the device lists change, for a port the DAW creates later.
    mcuRetryGeneration = deviceWatch.lists.generation();
    const auto name = deviceChoices->mcuPortName();

    if (name.isNotEmpty())
        openMcuPort (name);
}

void AppWindow::switchToAudio (ledra::AppProcessor& processor)
{
    logLine (juce::String::fromUTF8 ("MODE SWITCH \xe2\x86\x92 Audio"));
    dawModeActive = false;
    dawFrame.clear();
    launchpadOutput.sendChangesNow (dawFrame);
    closeMcuPort();
    processor.fullFrameRequested.store (true);
}

void AppWindow::renderAudioTick()
{
    auto* processor = getAppProcessor();

    // Without a Launchpad the frames wait in the outbox, which the processor bounds.
    if (processor == nullptr || ! launchpadOutput.canSend())
        return;

    {
        const std::lock_guard<std::mutex> lock (processor->audioOutboxLock);
        processor->audioOutbox.swap (outboxScratch);
    }

    // The lost messages' pads are counted as shown: repaint them all.
    if (! launchpadOutput.sendAudio (outboxScratch))
        processor->fullFrameRequested.store (true);
}

void AppWindow::renderDawTick()
{
    auto* processor = getAppProcessor();

    if (processor == nullptr)
        return;

    const int orientation = processor->intParameter (ledra::ParameterIds::orientation);
    mcuState.renderFrame (dawFrame, orientation, clock());

    // The editor's preview shows the strips upright, whatever the orientation.
    for (int strip = 0; strip < ledra::McuMeterState::strips; ++strip)
    {
        const auto column = mcuState.stripColumn (strip);

        for (int k = 0; k < ledra::gridSize; ++k)
            processor->dawPreview[(size_t) (k * ledra::gridSize + strip)] = column[(size_t) k];
    }

    if (! launchpadOutput.sendDaw (dawFrame))
        dawFrame.invalidate();
}

//==============================================================================
void AppWindow::devicesChecked (bool afterSleep)
{
    // After a sleep the DAW's port may be dead under its old identifier.
    if (afterSleep)
    {
        if (mcuPort.isOpen())
            closeMcuPort();

        mcuRetryGeneration = -1;
    }

    // A port the DAW took away is closed, so it is reopened when it returns.
    const auto& lists = deviceWatch.lists;

    if (mcuPort.isOpen() && ! MidiDeviceLists::contains (lists.inputs(), mcuPort.input->getDeviceInfo()))
        closeMcuPort();

    mcuPort.followConnection();

    if (dawModeActive && ! mcuPort.isOpen() && mcuRetryGeneration != lists.generation())
    {
        mcuRetryGeneration = lists.generation();
        const auto name = deviceChoices->mcuPortName();

        if (name.isNotEmpty())
            openMcuPort (name);
    }
}

void AppWindow::openMcuPort (const juce::String& name)
{
    const bool opened = mcuPort.open (name); // closes the open port first

    if (auto* processor = getAppProcessor())
        processor->mcuActive.store (opened);

    if (! opened)
        return;

    dawFrame.clear();
    dawFrame.invalidate();
    logLine (juce::String::fromUTF8 ("NOTE: Launchpad MIDI input not yet opened \xe2\x80\x94 bank switching requires opening the Launchpad as both input and output."));
}

void AppWindow::closeMcuPort()
{
    mcuPort.close();

    if (auto* processor = getAppProcessor())
        processor->mcuActive.store (false);
}
