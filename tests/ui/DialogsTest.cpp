#include "DialogTestSupport.h"
#include "FakeAudioDevices.h"
#include "grid/MeterColumn.h"
#include "ui/HelpPanel.h"
#include "ui/SettingsPanel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ledra;

namespace
{
enum class CloseBy
{
    escape,
    closeButton
};

const char* describe (CloseBy how)
{
    return how == CloseBy::escape ? "Escape" : "close button";
}

/** Closes the dialog the way the user would, and waits until it is gone. */
bool closeAndWait (juce::DialogWindow& dialog, CloseBy how, const juce::String& title)
{
    if (how == CloseBy::escape)
        uitest::pressEscape (dialog);
    else
        dialog.userTriedToCloseWindow(); // what the native title bar's close button reports

    return testenv::runUntil ([&] { return uitest::findDialogs (title).empty(); },
                              5000);
}

/** The two dialogs of the program, each with what it must hold. */
struct DialogKind
{
    const char* title;
    std::function<void()> open;
    std::function<bool (juce::Component*)> holdsItsPanel;
    juce::Rectangle<int> panelBounds;
};

class DialogsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (devices.start().isEmpty()); }

    std::vector<DialogKind> kinds()
    {
        return {
            {"Setup Guide", [this] { ledra::HelpPanel::showSetupGuide (laf); }, [] (juce::Component* c) { return dynamic_cast<ledra::HelpPanel*> (c) != nullptr; }, {0, 0, 420, 580}},
            {"Audio Settings", [this] { SettingsPanel::showDialog (devices, ledra::maxInputs); }, [] (juce::Component* c) { return dynamic_cast<SettingsPanel*> (c) != nullptr; }, {0, 0, 500, 316}},
        };
    }

    ledra::LookAndFeel_Quillon laf;
    uitest::FakeDeviceManager devices {{{"Fake ALSA", true}, {"Fake JACK", false}}};
    uitest::DialogCleanup cleanup; // declared last: dialogs go before the device manager
};
} // namespace

TEST_F (DialogsTest, OpenModalOnPaperAroundTheirPanelAtItsOwnSize)
{
    juce::Component otherWindow;
    otherWindow.setBounds (10, 10, 200, 100);
    otherWindow.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    otherWindow.setVisible (true);

    for (const auto& kind : kinds())
    {
        SCOPED_TRACE (kind.title);
        ASSERT_TRUE (uitest::findDialogs (kind.title).empty());
        EXPECT_FALSE (otherWindow.isCurrentlyBlockedByAnotherModalComponent());

        kind.open();
        auto* dialog = uitest::waitForDialog (kind.title);
        ASSERT_NE (dialog, nullptr);

        EXPECT_TRUE (kind.holdsItsPanel (dialog->getContentComponent()));
        EXPECT_EQ (dialog->getContentComponent()->getBounds(), kind.panelBounds);
        EXPECT_EQ (dialog->getLocalBounds(), kind.panelBounds) << "nothing drawn around the panel: the title bar is the system's";
        EXPECT_EQ (dialog->getBackgroundColour(), ledra::Palette::paper);
        EXPECT_TRUE (dialog->isUsingNativeTitleBar());
        EXPECT_FALSE (dialog->isResizable());
        EXPECT_TRUE (dialog->isCurrentlyModal());
        EXPECT_TRUE (otherWindow.isCurrentlyBlockedByAnotherModalComponent()) << "other windows take no input";

        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        const auto centre = dialog->getScreenBounds().getCentre();
        EXPECT_NEAR (centre.x, screen.getCentreX(), 2);
        EXPECT_NEAR (centre.y, screen.getCentreY(), 30) << "the window manager may move it down by its title bar";

        // Each call opens another dialog; the caller never waits.
        kind.open();
        ASSERT_TRUE (testenv::runUntil ([&] { return uitest::findDialogs (kind.title).size() == 2; }));

        uitest::closeAllDialogs();
        EXPECT_FALSE (otherWindow.isCurrentlyBlockedByAnotherModalComponent());
    }
}

TEST_F (DialogsTest, EscapeAndTheCloseButtonDeleteTheDialogWithItsPanel)
{
    for (const auto& kind : kinds())
    {
        for (const auto how : {CloseBy::escape, CloseBy::closeButton})
        {
            SCOPED_TRACE (juce::String (kind.title) + " by " + describe (how));
            kind.open();
            auto* dialog = uitest::waitForDialog (kind.title);
            ASSERT_NE (dialog, nullptr);

            juce::Component::SafePointer<juce::Component> panel (dialog->getContentComponent());
            ASSERT_NE (panel.getComponent(), nullptr);

            EXPECT_TRUE (closeAndWait (*dialog, how, kind.title));
            EXPECT_EQ (panel.getComponent(), nullptr);
        }
    }
}

TEST_F (DialogsTest, ClosingTheAudioSettingsLeavesTheChosenDeviceActive)
{
    for (const auto how : {CloseBy::escape, CloseBy::closeButton})
    {
        SCOPED_TRACE (describe (how));
        SettingsPanel::showDialog (devices, ledra::maxInputs);
        auto* dialog = uitest::waitForDialog ("Audio Settings");
        ASSERT_NE (dialog, nullptr);

        // The user picks a device in the dialog, then a sample rate.
        const auto target = how == CloseBy::escape ? "Fake ALSA Device B" : "Fake ALSA Device A";
        juce::ComboBox* deviceBox = nullptr;
        juce::ComboBox* rateBox = nullptr;
        std::function<void (juce::Component&)> find = [&] (juce::Component& c) {
            for (auto* child : c.getChildren())
            {
                if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                {
                    for (int i = 0; i < box->getNumItems(); ++i)
                    {
                        if (box->getItemText (i) == target)
                            deviceBox = box;
                        if (box->getItemText (i) == "48000 Hz")
                            rateBox = box;
                    }
                }

                find (*child);
            }
        };

        find (*dialog);
        ASSERT_NE (deviceBox, nullptr);
        deviceBox->setText (target, juce::sendNotificationSync);
        ASSERT_TRUE (testenv::runUntil ([&] {
                                            auto* device = devices.getCurrentAudioDevice();
                                            return device != nullptr && device->getName() == target; }));

        rateBox = nullptr;
        find (*dialog);
        ASSERT_NE (rateBox, nullptr);
        rateBox->setText ("48000 Hz", juce::sendNotificationSync);
        ASSERT_TRUE (testenv::runUntil ([&] { return devices.getAudioDeviceSetup().sampleRate == 48000.0; }));

        auto* chosen = devices.getCurrentAudioDevice();
        const auto setup = devices.getAudioDeviceSetup();

        ASSERT_TRUE (closeAndWait (*dialog, how, "Audio Settings"));
        testenv::pump (50);

        EXPECT_EQ (devices.getCurrentAudioDevice(), chosen);
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
        EXPECT_TRUE (devices.getCurrentAudioDevice()->isOpen());
        EXPECT_EQ (devices.getCurrentAudioDevice()->getName(), target);
        EXPECT_TRUE (devices.getAudioDeviceSetup() == setup);
        EXPECT_EQ (devices.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 2);
        EXPECT_EQ (devices.getCurrentAudioDevice()->getActiveOutputChannels().countNumberOfSetBits(), 0);
    }
}
