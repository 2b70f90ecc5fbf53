#include "EditorFixture.h"
#include "app/SettingsFiles.h"

class EditorChoosers : public EditorFixture
{
protected:
    juce::StringArray items (juce::ComboBox& box)
    {
        juce::StringArray result;

        for (int i = 0; i < box.getNumItems(); ++i)
            result.add (juce::String (box.getItemId (i)) + ":" + box.getItemText (i));

        return result;
    }
};

TEST_F (EditorChoosers, LaunchpadChooserListsEveryOutputAndSelectsTheLaunchpad)
{
    addLaunchpad ("lp-1", "Launchpad Mini MK3");
    world.addOutput ("", "nameless", std::make_shared<sim::RecordingOutput>());
    world.addOutput ("Synth", "synth", std::make_shared<sim::RecordingOutput>());
    rememberDefaultOutput ("lp-1");
    startEditor();

    EXPECT_EQ (items (probe->launchpadSelector()), juce::StringArray ({"1:(None)", "2:Launchpad Mini MK3", "4:Synth"}));
    EXPECT_EQ (probe->launchpadSelector().getSelectedId(), 2);
}

TEST_F (EditorChoosers, TwoOutputsWithTheDefaultIdentifierSelectTheLaterOne)
{
    addLaunchpad ("same", "First");
    world.addOutput ("Second", "same", std::make_shared<sim::RecordingOutput>());
    rememberDefaultOutput ("same");
    startEditor();
    EXPECT_EQ (probe->launchpadSelector().getSelectedId(), 3);
}

TEST_F (EditorChoosers, ChoosingAnOutputOrNoneMovesTheLaunchpad)
{
    auto lp = addLaunchpad ("lp-1", "Launchpad Mini MK3");
    startEditor();
    EXPECT_EQ (probe->launchpadSelector().getSelectedId(), 1);

    probe->launchpadSelector().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (devices->getDefaultOutputIdentifier(), "lp-1");
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer); // taken over at once

    probe->launchpadSelector().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (devices->getDefaultOutputIdentifier(), "");
    EXPECT_EQ (countLines ("MIDI output changed: disconnected"), 1);
}

TEST_F (EditorChoosers, ItemBeyondAChangedListDoesNothing)
{
    addLaunchpad ("lp-1", "A");
    world.addOutput ("B", "b", std::make_shared<sim::RecordingOutput>());
    startEditor();
    world.unplug ("b");
    probe->launchpadSelector().setSelectedId (3, juce::sendNotificationSync); // "B", gone by now
    EXPECT_EQ (devices->getDefaultOutputIdentifier(), "");
}

TEST_F (EditorChoosers, PortChooserStoresTheNameAndReopensThePort)
{
    auto port = world.addVirtualPort ("loopMIDI Port");
    startEditor();
    EXPECT_EQ (items (probe->portSelector()), juce::StringArray ({"1:(None)", "2:loopMIDI Port"}));

    probe->portSelector().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (window->mcuSettings->getValue ("mcuPortName"), "loopMIDI Port");
    EXPECT_TRUE (port.input->isListening());
    EXPECT_FALSE (window->mcuSettings->needsToBeSaved()); // saved at once

    probe->portSelector().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (window->mcuSettings->getValue ("mcuPortName"), "");
    EXPECT_FALSE (windowHears (*port.input));
    EXPECT_EQ (countLines ("MCU port closed: loopMIDI Port"), 1);
}

TEST_F (EditorChoosers, StoredPortIsSelectedAtStart)
{
    world.addVirtualPort ("one");
    world.addVirtualPort ("two");
    {
        juce::PropertiesFile settings (settingsFileOptions (".mcu"));
        settings.setValue ("mcuPortName", "two");
    }

    startEditor();
    EXPECT_EQ (probe->portSelector().getSelectedId(), 3);
}

// The window lists the devices a few times a second; the choosers follow its
// lists on the editor's next tick rather than listing devices every 16 ms.
TEST_F (EditorChoosers, PluggedDevicesShowAfterTheWindowsNextListCheck)
{
    startEditor();
    probe->tick();
    EXPECT_EQ (probe->launchpadSelector().getNumItems(), 1);

    addLaunchpad ("lp-1", "Launchpad Mini MK3");
    world.addInput ("New port", "new-in");
    probe->tick();
    EXPECT_EQ (probe->launchpadSelector().getNumItems(), 1) << "not listed before the window's check";

    tickThroughListCheck();
    probe->tick();
    EXPECT_EQ (probe->launchpadSelector().getNumItems(), 2);
    EXPECT_EQ (probe->portSelector().getNumItems(), 1) << "the port chooser follows only in MCU mode";

    setMode (ledra::dawMode);
    probe->tick();
    EXPECT_EQ (probe->portSelector().getNumItems(), 2);

    world.unplug ("new-in");
    tickThroughListCheck();
    probe->tick();
    EXPECT_EQ (probe->portSelector().getNumItems(), 1);
}

TEST_F (EditorChoosers, EditorTicksListNoDevices)
{
    addLaunchpad ("lp-1", "Launchpad Mini MK3");
    startEditor();
    const int listings = world.listingCount();

    for (int i = 0; i < 50; ++i)
        probe->tick();

    EXPECT_EQ (world.listingCount(), listings);
}

TEST_F (EditorChoosers, UnchangedListsKeepTheUsersSelection)
{
    addLaunchpad ("lp-1", "A");
    world.addOutput ("B", "b", std::make_shared<sim::RecordingOutput>());
    startEditor();
    probe->launchpadSelector().setSelectedId (3, juce::dontSendNotification);
    probe->tick();
    EXPECT_EQ (probe->launchpadSelector().getSelectedId(), 3);
}

TEST_F (EditorChoosers, ControlsActOnTheParameters)
{
    startEditor();
    probe->tick();

    probe->styleSelector().setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (processor().intParameter (ledra::ParameterIds::meterStyle), 4);

    probe->boostKnob().setValue (12.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor().parameters.getRawParameterValue (ledra::ParameterIds::boostDb)->load(), 12.5f);

    probe->monoButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (processor().intParameter (ledra::ParameterIds::monoSum), 1);

    probe->mcuTab().onClick();
    EXPECT_EQ (processor().intParameter (ledra::ParameterIds::mode), 1);
    probe->audioTab().onClick();
    EXPECT_EQ (processor().intParameter (ledra::ParameterIds::mode), 0);

    int opened = 0;
    processor().openAudioSettings = [&opened]
    { ++opened; };
    probe->audioSettingsButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (opened, 1);
}

TEST (EditorWithoutWindow, ChoosersOfferNoneAndDoNothing)
{
    // The processor as a host other than our window would make it: no device
    // manager, no device layer, no settings file, no callbacks.
    ledra::AppProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& appEditor = dynamic_cast<ledra::AppEditor&> (*editor);
    ledra::AppEditorProbe probe (appEditor);
    probe.stopTimer();
    probe.tick();

    EXPECT_EQ (probe.launchpadSelector().getNumItems(), 1);
    EXPECT_EQ (probe.launchpadSelector().getItemText (0), "(None)");
    EXPECT_EQ (probe.launchpadSelector().getSelectedId(), 1);
    EXPECT_EQ (probe.portSelector().getSelectedId(), 1);

    probe.launchpadSelector().setSelectedId (1, juce::sendNotificationSync);
    probe.portSelector().setSelectedId (1, juce::sendNotificationSync);
    probe.audioSettingsButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    processor.editorBeingDeleted (editor.get());
}
