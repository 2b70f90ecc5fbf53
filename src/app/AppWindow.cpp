#include "app/AppWindow.h"

#include "editor/AppEditor.h"
#include "midi/StoredDefaultOutput.h"
#include "platform/Log.h"
#include "platform/ProductName.h"
#include "platform/SettingsFiles.h"
#include "platform/WindowEvents.h"
#include "platform/WindowIdentity.h"
#include "processor/AppProcessor.h"
#include "ui/HelpPanel.h"
#include "ui/ProgramIcon.h"
#include "ui/SettingsPanel.h"

namespace ledra
{

//==============================================================================
AppWindow::ContentComponent::ContentComponent (AppProcessor* processorToEdit, DeviceControls& devices)
    : processor (processorToEdit)
{
    if (processor != nullptr)
    {
        editor = std::make_unique<AppEditor> (*processor, devices);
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
    : juce::DocumentWindow (product::title,
                            juce::Colour (0xff0a0a0f),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            true),
      midiDevices (devices),
      clockTick ([this] {
          deliverWaitingWindowEvents();
          timerCallback();
      })
{
    auto opened = openSettingsFile (".settings");
    mainSettings = std::move (opened.file);
    const auto restoredSetup = mainSettings->getXmlValue (audioSetupKey);
    pluginHolder = std::make_unique<juce::StandalonePluginHolder> (mainSettings.get(), false);
    midiDevices.attachDeviceManager (&pluginHolder->deviceManager, restoredSetup.get());

    // The holder always makes our processor (createPluginFilter).
    auto* processor = getAppProcessor();
    jassert (processor != nullptr);
    engine = std::make_unique<DeviceEngine> (
        midiDevices, *processor, [this] { return deviceChoices->mcuPortName(); },
        DeviceEngine::Clocks {std::move (time.now), std::move (time.suspended)}, [this] { return deviceChoices->dawProtocol(); });

    settingsKeeper = std::make_unique<SettingsKeeper> (*mainSettings, *pluginHolder, engine->watch().launchpad, opened.unreadable.isNotEmpty());
    pluginHolder->getMuteInputValue().setValue (false);

    deviceChoices = std::make_unique<DeviceChoices> (midiDevices, *engine, pluginHolder->deviceManager, *settingsKeeper);

    // The native title bar first, so fitting the content does not count
    // the framework's own title bar and border.
    setUsingNativeTitleBar (true);
    auto* content = new ContentComponent (processor, *deviceChoices);
    shownEditor = dynamic_cast<AppEditor*> (content->getEditor());
    setContentOwned (content, true);
    setResizable (false, false);
    setAlwaysOnTop (false);
    centreWithSize (getWidth(), getHeight());
    identifyWindow (*this, programIcon());
    setVisible (true);

    engine->start (storedDefaultOutput (restoredSetup.get()));

    if (! time.tickedByHand)
        clockTick.start (timerIntervalMs);
}

AppWindow::~AppWindow()
{
    closeDialogs();
    releaseLaunchpad();
    midiDevices.removeChangeListener (engine.get());
    shownEditor = nullptr;
    clearContentComponent();

    settingsKeeper->storeAll();
    midiDevices.attachDeviceManager (nullptr, nullptr);
    pluginHolder.reset(); // writes the device setup into the main settings
    engine->watch().launchpad.storeIn (*mainSettings);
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

            if (dynamic_cast<SettingsPanel*> (content) != nullptr || dynamic_cast<HelpPanel*> (content) != nullptr)
                delete dialog;
        }
    }
}

AppProcessor* AppWindow::getAppProcessor() const
{
    return pluginHolder != nullptr ? dynamic_cast<AppProcessor*> (pluginHolder->processor.get()) : nullptr;
}

void AppWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void AppWindow::timerCallback()
{
    engine->tick();
    settingsKeeper->tick();
    followEditor();
}

void AppWindow::followEditor()
{
    auto* editor = shownEditor;
    auto* processor = getAppProcessor();

    if (editor == nullptr || processor == nullptr)
        return;

    // Audio pictures drawn, DAW pictures changed, buttons held: what the
    // preview shows moved.
    const auto movement = ((std::uint64_t) processor->drawnPictures() << 32) + engine->dawPictureChanges() + std::hash<std::bitset<128>> {}(engine->heldButtons());

    if (movement != lastMovement)
    {
        lastMovement = movement;
        editor->wake();
    }

    // A minimised window shows nothing: its editor rests until it is restored.
    if (++ticksSinceShownCheck >= shownCheckTicks)
    {
        ticksSinceShownCheck = 0;
        editor->setWindowShown (isShowing());
    }
}

void AppWindow::releaseLaunchpad()
{
    if (launchpadReleased)
        return;

    launchpadReleased = true;
    clockTick.stop();
    engine->release();
    pluginHolder->deviceManager.closeAudioDevice();
}

} // namespace ledra
