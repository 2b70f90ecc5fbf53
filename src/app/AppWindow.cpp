#include "app/AppWindow.h"

#include "platform/Log.h"
#include "platform/MidiRing.h"
#include "platform/SettingsFiles.h"
#include "platform/SuspendedTime.h"
#include "platform/WindowEvents.h"
#include "grid/LaunchpadProtocol.h"
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"
#include "ui/HelpPanel.h"
#include "ui/SettingsPanel.h"

#include <algorithm>

using ledra::PendingMidiMessage;

//==============================================================================
AppWindow::ContentComponent::ContentComponent (AppWindow& ownerWindow)
    : owner (ownerWindow)
{
    if (auto* processor = owner.pluginHolder->processor.get())
    {
        editor.reset (processor->createEditorIfNeeded());

        if (editor != nullptr)
            addAndMakeVisible (*editor);
    }

    if (editor != nullptr)
        setSize (editor->getWidth(), editor->getHeight());
    else
        setSize (440, 240);
}

AppWindow::ContentComponent::~ContentComponent()
{
    if (editor != nullptr)
    {
        if (auto* processor = owner.pluginHolder->processor.get())
            processor->editorBeingDeleted (editor.get());

        editor.reset();
    }
}

void AppWindow::ContentComponent::resized()
{
    if (editor != nullptr)
        editor->setBounds (0, 0, getWidth(), getHeight());
}

//==============================================================================
AppWindow::AppWindow (MidiDevices& devices, Clock clockToUse, Clock suspendedToUse)
    : juce::DocumentWindow ("Ledra: Launchpad Mini MK3",
                            juce::Colour (0xff0a0a0f),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            true),
      tick ([this]
            {
                deliverWaitingWindowEvents();
                timerCallback(); }),
      midiDevices (devices),
      clock (clockToUse ? std::move (clockToUse) : Clock ([]
                                                          { return juce::Time::getMillisecondCounterHiRes(); })),
      suspendedClock (suspendedToUse ? std::move (suspendedToUse) : Clock (millisecondsSuspended))
{
    dawFrame.reset();
    outboxScratch.reserve (ledra::AppProcessor::outboxBound);

    mainSettings = openSettingsFile (".settings");
    const auto restoredSetup = mainSettings->getXmlValue (audioSetupKey);
    pluginHolder = std::make_unique<juce::StandalonePluginHolder> (mainSettings.get(), false);
    midiDevices.attachDeviceManager (&pluginHolder->deviceManager, restoredSetup.get());
    deviceWatch.lists.refresh();
    deviceWatch.onLaunchpadLost = [this]
    { dropLaunchpadWork(); };
    deviceWatch.onLaunchpadBack = [this] (MidiOutputPort& output)
    {
        takeOverLaunchpad (&output);
        requestWholePicture();
    };
    deviceWatch.onChecked = [this] (bool afterPause)
    { devicesChecked (afterPause); };

    auto* processor = getAppProcessor();

    if (processor != nullptr)
    {
        stateKeeper = std::make_unique<ProcessorStateKeeper> (*processor, [this]
                                                              { pluginHolder->savePluginState(); });
        processor->audioDeviceManager = &pluginHolder->deviceManager;
        processor->midiDevices = &midiDevices;
        processor->deviceLists = &deviceWatch.lists;
        processor->launchpad = &launchpad;
        processor->mcuPort = &mcuPort;
        processor->openAudioSettings = [this]
        { SettingsPanel::showDialog (pluginHolder->deviceManager); };
        processor->reopenMcuPort = [this]
        {
            if (mcuSettings != nullptr)
                openMcuPort (storedMcuPortName());
        };
    }

    pluginHolder->getMuteInputValue().setValue (false);
    midiDevices.addChangeListener (this);

    dawFrame.rateLimited = false;
    dawFrame.invalidate();

    mcuSettings = openSettingsFile (".mcu");

    if (processor != nullptr)
        processor->mcuSettings = mcuSettings.get();

    // The native title bar first, so fitting the content does not count
    // the framework's own title bar and border.
    setUsingNativeTitleBar (true);
    setContentOwned (new ContentComponent (*this), true);
    setResizable (false, false);
    setAlwaysOnTop (false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    startLaunchpad (LaunchpadPresence::storedIn (restoredSetup.get()));
    tick.start (timerIntervalMs);
}

void AppWindow::startLaunchpad (const juce::MidiDeviceInfo& remembered)
{
    const auto state = launchpad.start (remembered);
    lastLaunchpadId = midiDevices.getDefaultOutputIdentifier();

    if (state == LaunchpadPresence::State::lost)
    {
        logLine ("Startup: remembered Launchpad not found, waiting for it: " + remembered.name);
        return;
    }

    if (auto* output = launchpad.output())
    {
        logLine (juce::String::fromUTF8 ("Startup: remembered Launchpad found \xe2\x86\x92 takeover (id: ") + lastLaunchpadId + ")");
        takeOverLaunchpad (output);

        if (auto* processor = getAppProcessor())
            processor->fullFrameRequested.store (true);
    }
}

AppWindow::~AppWindow()
{
    closeDialogs();
    releaseLaunchpad();
    midiDevices.removeChangeListener (this);
    clearContentComponent();

    if (stateKeeper != nullptr)
        stateKeeper->store();

    stateKeeper.reset();
    midiDevices.attachDeviceManager (nullptr, nullptr);
    pluginHolder.reset(); // writes the device setup into the main settings
    launchpad.storeIn (*mainSettings);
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

juce::String AppWindow::storedMcuPortName() const
{
    return mcuSettings != nullptr ? mcuSettings->getValue (mcuPortNameKey, {}) : juce::String();
}

void AppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

//==============================================================================
void AppWindow::takeOverLaunchpad (MidiOutputPort* output)
{
    if (output == nullptr)
        return;

    try
    {
        const auto sequence = ledra::takeoverSequence();
        takeoverBody.clear();
        bool first = true;

        for (const auto event : sequence)
        {
            if (first)
            {
                output->sendMessageNow (event.getMessage());
                first = false;
            }
            else
            {
                takeoverBody.push_back (PendingMidiMessage::from (event.getMessage()));
            }
        }
    }
    catch (...)
    {
        logLine ("WARNING: reset send failed during takeover");
        return;
    }

    takeoverDeferTicks = takeoverDeferral;
    logLine ("Launchpad takeover: reset sent, body deferred (" + juce::String ((int) takeoverBody.size()) + " msgs)");
}

void AppWindow::sendTakeoverBody()
{
    if (takeoverBody.empty())
        return;

    if (auto* output = launchpad.output())
    {
        try
        {
            for (const auto& message : takeoverBody)
                output->sendMessageNow (message.toMidiMessage());
        }
        catch (...)
        {
            logLine ("WARNING: MIDI send failed in deferred takeover body");
        }

        logLine ("Launchpad takeover: body sent (" + juce::String ((int) takeoverBody.size()) + " msgs)");
    }

    takeoverBody.clear();
}

void AppWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto identifier = midiDevices.getDefaultOutputIdentifier();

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

    if (auto* output = launchpad.output())
    {
        logLine (juce::String::fromUTF8 ("Device change \xe2\x86\x92 takeover triggered (id: ") + identifier + ")");
        takeOverLaunchpad (output);
        requestWholePicture();
    }

    logLine ("MIDI output changed: " + (identifier.isEmpty() ? juce::String ("disconnected") : identifier));
}

void AppWindow::requestWholePicture()
{
    // A device just taken over is dark: both paths send their picture whole.
    if (auto* processor = getAppProcessor())
        processor->fullFrameRequested.store (true);

    dawFrame.invalidate();
}

void AppWindow::devicesChecked (bool afterPause)
{
    // After a sleep the DAW's port may be dead under its old identifier.
    if (afterPause)
    {
        if (mcuPort.isOpen())
            closeMcuPort();

        mcuRetryGeneration = -1;
    }

    // A port the DAW took away is closed, so it is reopened when it returns.
    const auto& lists = deviceWatch.lists;

    if (mcuPort.isOpen() && ! MidiDeviceLists::contains (lists.inputs(), mcuPort.input->getDeviceInfo()))
        closeMcuPort();

    if (dawModeActive && ! mcuPort.isOpen() && mcuRetryGeneration != lists.generation())
    {
        mcuRetryGeneration = lists.generation();
        const auto name = storedMcuPortName();

        if (name.isNotEmpty())
            openMcuPort (name);
    }
}

void AppWindow::dropLaunchpadWork()
{
    // Nothing more goes to a device that is gone, and nothing counts as sent.
    audioQueue.clear();
    mcuQueue.clear();
    takeoverBody.clear();
    takeoverDeferTicks = 0;
}

void AppWindow::releaseLaunchpad()
{
    if (launchpadReleased)
        return;

    launchpadReleased = true;
    tick.stop();
    closeMcuPort();

    if (auto* output = launchpad.output())
    {
        try
        {
            for (const auto event : ledra::releaseSequence())
                output->sendMessageNow (event.getMessage());
        }
        catch (...)
        {
            logLine ("WARNING: MIDI send failed during shutdown reset");
        }

        logLine ("Shutdown: Launchpad blanked and returned to Live mode");
    }

    pluginHolder->deviceManager.closeAudioDevice();
}

//==============================================================================
void AppWindow::timerCallback()
{
    deviceWatch.tick (clock(), suspendedClock());
    mcuPort.answerDeviceQuery();

    if (takeoverDeferTicks > 0)
    {
        if (--takeoverDeferTicks == 0)
            sendTakeoverBody();

        return;
    }

    if (++rateTicks >= ratePeriodTicks)
    {
        rateTicks = 0;
        const int inbound = mcuPort.inboundCount.exchange (0);

        if (inbound > 0 || audioSentCount > 0 || mcuSentCount > 0)
            logLine ("RATE in=" + juce::String (inbound) + " audio=" + juce::String (audioSentCount) + " mcu=" + juce::String (mcuSentCount) + " mcu_queue=" + juce::String ((int) mcuQueue.size()) + " audio_queue=" + juce::String ((int) audioQueue.size()));

        audioSentCount = 0;
        mcuSentCount = 0;

        if (stateKeeper != nullptr)
            stateKeeper->check();

        if (++logCheckTicks >= logCheckPeriods)
        {
            logCheckTicks = 0;
            trimLog (logSizeCap);
        }
    }

    if (auto* processor = getAppProcessor())
    {
        const bool dawWanted = processor->intParameter (ledra::ParameterIds::mode) == ledra::dawMode;

        if (dawWanted && ! dawModeActive)
            switchToDaw (*processor);
        else if (! dawWanted && dawModeActive)
        {
            switchToAudio (*processor);
        }
    }

    if (dawModeActive)
        renderDawTick();
    else
        renderAudioTick();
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
    const auto name = storedMcuPortName();

    if (name.isNotEmpty())
        openMcuPort (name);
}

void AppWindow::switchToAudio (ledra::AppProcessor& processor)
{
    logLine (juce::String::fromUTF8 ("MODE SWITCH \xe2\x86\x92 Audio"));
    dawModeActive = false;
    dawFrame.clear();

    if (auto* output = launchpad.output())
    {
        juce::MidiBuffer darkOut;
        dawFrame.renderChanges (darkOut);

        try
        {
            for (const auto event : darkOut)
                output->sendMessageNow (event.getMessage());
        }
        catch (...)
        {
            logLine ("ERROR: MIDI send failed during mode switch");
        }
    }

    closeMcuPort();
    processor.fullFrameRequested.store (true);
}

bool AppWindow::sendQueued (MidiOutputPort& output,
                            std::vector<PendingMidiMessage>& queue,
                            int& sentCount,
                            const juce::String& failureLine)
{
    const auto count = std::min (queue.size(), sendLimitPerTick);

    try
    {
        for (size_t i = 0; i < count; ++i)
            output.sendMessageNow (queue[i].toMidiMessage());
    }
    catch (...)
    {
        logLine (failureLine + juce::String ((int) queue.size()) + ")");
        queue.clear();
        return false;
    }

    sentCount += (int) count;
    queue.erase (queue.begin(), queue.begin() + (std::ptrdiff_t) count);
    return true;
}

void AppWindow::renderAudioTick()
{
    auto* output = launchpad.output();

    if (output == nullptr)
        return;

    auto* processor = getAppProcessor();

    if (processor != nullptr)
    {
        {
            const std::lock_guard<std::mutex> lock (processor->audioOutboxLock);
            processor->audioOutbox.swap (outboxScratch);
        }

        audioQueue.insert (audioQueue.end(), outboxScratch.begin(), outboxScratch.end());
        outboxScratch.clear();
    }

    if (! sendQueued (*output, audioQueue, audioSentCount,
                      juce::String::fromUTF8 ("ERROR: MIDI send failed in audio mode \xe2\x80\x94 device may have disconnected (queue depth: ")) &&
        processor != nullptr)
    {
        // The lost messages' pads are counted as shown; repaint them all.
        processor->fullFrameRequested.store (true);
    }
}

void AppWindow::renderDawTick()
{
    auto* processor = getAppProcessor();

    if (processor == nullptr)
        return;

    const int orientation = processor->intParameter (ledra::ParameterIds::orientation);
    mcuState.renderFrame (dawFrame, orientation, clock());

    for (int strip = 0; strip < ledra::McuMeterState::strips; ++strip)
    {
        const auto column = mcuState.stripColumn (strip);

        for (int k = 0; k < ledra::gridSize; ++k)
            processor->dawPreview[(size_t) (k * ledra::gridSize + strip)] = column[(size_t) k];
    }

    juce::MidiBuffer changes;
    dawFrame.renderChanges (changes);

    for (const auto event : changes)
    {
        PendingMidiMessage pending;
        pending.store (event.data, event.numBytes);
        mcuQueue.push_back (pending);
    }

    if (auto* output = launchpad.output())
    {
        if (! sendQueued (*output, mcuQueue, mcuSentCount,
                          juce::String::fromUTF8 ("ERROR: MIDI send failed in MCU mode \xe2\x80\x94 device may have disconnected (queue depth: ")))
        {
            // The lost messages' pads are counted as shown; repaint them all.
            dawFrame.invalidate();
        }
    }
    else
    {
        mcuQueue.clear();
    }
}

//==============================================================================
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
