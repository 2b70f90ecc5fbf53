#include "EditorFixture.h"
#include "platform/SettingsFiles.h"
#include "ui/SettingsPanel.h"

using namespace ledra;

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

    const auto stored = [] {
        juce::PropertiesFile mcu (settingsFileOptions (".mcu"));
        return mcu.getValue (mcuPortNameKey, "(nothing stored)");
    };

    probe->portSelector().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (stored(), "loopMIDI Port") << "saved at once";
    EXPECT_TRUE (port.input->isListening());

    probe->portSelector().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (stored(), "");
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

    // (None), the Launchpad's own input and the new port.
    setMode (ledra::dawMode);
    probe->tick();
    EXPECT_EQ (probe->portSelector().getNumItems(), 3);

    world.unplug ("new-in");
    tickThroughListCheck();
    probe->tick();
    EXPECT_EQ (probe->portSelector().getNumItems(), 2);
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
    EXPECT_FLOAT_EQ (processor().parameterState().getRawParameterValue (ledra::ParameterIds::boostDb)->load(), 12.5f);

    probe->monoButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (processor().intParameter (ledra::ParameterIds::monoSum), 1);

    probe->mcuTab().onClick();
    EXPECT_EQ (processor().intParameter (ledra::ParameterIds::mode), 1);
    probe->audioTab().onClick();
    EXPECT_EQ (processor().intParameter (ledra::ParameterIds::mode), 0);

    // The audio settings open in a dialog of their own.
    const auto settingsDialogs = [] {
        int count = 0;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
                if (dynamic_cast<SettingsPanel*> (dialog->getContentComponent()) != nullptr)
                    ++count;

        return count;
    };

    EXPECT_EQ (settingsDialogs(), 0);
    probe->audioSettingsButton().triggerClick();
    EXPECT_TRUE (testenv::runUntil ([&] { return settingsDialogs() == 1; }));
    AppWindow::closeDialogs();
    EXPECT_EQ (settingsDialogs(), 0);
}

// The Launchpad's two ports differ only at the end of their long names (the
// lighting port also says its model): the closed chooser keeps the end,
// unsqueezed, and its tooltip is the whole name; the open list is wide
// enough for whole names.
TEST_F (EditorChoosers, LongNamesStayReadable)
{
    const juce::String daw = "Launchpad Mini MK3 LPMiniMK3 DAW Out";
    const juce::String midi = "Launchpad Mini MK3 LPMiniMK3 MIDI Out";
    addLaunchpad ("lp-daw", daw);
    addLaunchpad ("lp-midi", midi);
    rememberDefaultOutput ("lp-midi");
    startEditor();
    probe->tick();
    auto& box = probe->launchpadSelector();

    // What the box shows left of its arrow: its text label.
    const auto textOf = [this, &box] {
        const auto image = snapshot();
        return image.getClippedImage ({box.getX() + 8, box.getY() + 1, box.getWidth() - 22, box.getHeight() - 2});
    };

    // The lighting port also says which model it is.
    EXPECT_EQ (box.getText(), midi + " (Launchpad Mini MK3)");
    EXPECT_EQ (box.getTooltip(), midi + " (Launchpad Mini MK3)");
    const auto midiShown = textOf();

    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (box.getTooltip(), daw);

    // The tooltip's window, which polls the mouse, is there only while the pointer is on the box.
    auto& chooser = probe->launchpadChooser();
    EXPECT_EQ (chooser.tooltipWindow(), nullptr);
    chooser.mouseEnter (uitest::mouseAt (box, {20.0f, 10.0f}));
    ASSERT_NE (chooser.tooltipWindow(), nullptr);
    EXPECT_EQ (chooser.tooltipWindow()->getParentComponent(), editor);
    chooser.mouseExit (uitest::mouseAt (box, {20.0f, 40.0f}));
    EXPECT_EQ (chooser.tooltipWindow(), nullptr);
    const auto dawShown = textOf();

    // The ends differ on screen.
    int different = 0, rightmost = 0;

    for (int y = 0; y < midiShown.getHeight(); ++y)
        for (int x = 0; x < midiShown.getWidth(); ++x)
            if (midiShown.getPixelAt (x, y) != dawShown.getPixelAt (x, y))
            {
                ++different;
                rightmost = std::max (rightmost, x);
            }

    EXPECT_GT (different, 20);
    EXPECT_GT (rightmost, midiShown.getWidth() * 2 / 3) << "the names differ at their ends";

    // Not cut at either edge, and not squeezed: the text spans what the
    // shortened name spans in the box's font, which nearly fills the box.
    auto& laf = editor->getLookAndFeel();
    const auto font = laf.getComboBoxFont (box);
    const float room = (float) (box.getWidth() - 20 - 10); // the text label inside the box, less its border
    const auto text = uitest::pixelBounds (dawShown, dawShown.getBounds(), uitest::isNotPaper);
    EXPECT_GT (text.getX(), 2);
    EXPECT_LT (text.getRight(), dawShown.getWidth() - 2);
    EXPECT_NEAR ((float) text.getWidth(), ledra::textWidth (font, ledra::elideInTheMiddle (font, daw, room)), 2.0f);
    EXPECT_GT ((float) text.getWidth(), room - 2.0f * font.getStringWidthFloat ("W"));

    // The open list: each item is wide enough for its whole name, unsqueezed.
    int width = 0, height = 0;
    laf.getIdealPopupMenuItemSize (daw, false, box.getHeight() - 2, width, height);
    EXPECT_GE ((float) (width - 2 - 16), ledra::textWidth (laf.getPopupMenuFont(), daw));
}
