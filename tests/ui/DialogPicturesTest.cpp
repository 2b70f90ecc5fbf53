#include "DialogTestSupport.h"
#include "FakeAudioDevices.h"
#include "UiTestSupport.h"
#include "grid/MeterColumn.h"
#include "ui/HelpPanel.h"
#include "ui/SettingsPanel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ledra;

// Each dialog, opened as the program opens it, shows on screen exactly what
// its panel draws on its own: nothing over it, nothing around it, in the
// panel's own look. And what the panel draws is there: the guide's text and
// links, the settings' caption, rule and device chooser.
TEST (DialogPictures, EachOpenDialogShowsWhatItsPanelDraws)
{
    ledra::LookAndFeel_Quillon laf;
    uitest::FakeDeviceManager fakeDevices ({{"Fake ALSA", true}, {"Fake JACK", false}});
    ASSERT_TRUE (fakeDevices.start().isEmpty());
    juce::AudioDeviceManager machineDevices;
    machineDevices.initialise (2, 0, nullptr, true);
    const uitest::DialogCleanup cleanup;

    const auto isInk = [] (juce::Colour c) { return uitest::near (c, ledra::Palette::ink, 24); };
    const auto isLink = [] (juce::Colour c) { return uitest::near (c, ledra::Palette::link, 24); };
    const auto isMuted = [] (juce::Colour c) { return uitest::near (c, ledra::Palette::muted, 24); };

    struct Mark
    {
        const char* what;
        juce::Rectangle<int> area;
        std::function<bool (juce::Colour)> test;
    };

    struct Case
    {
        const char* what;
        const char* title;
        std::function<void()> open;
        std::function<std::unique_ptr<juce::Component>()> panel;
        std::vector<Mark> marks;
    };

    const Case cases[] = {
        {"setup guide", "Setup Guide", [&] { ledra::HelpPanel::showSetupGuide (laf); }, [&] { return std::make_unique<ledra::HelpPanel> (laf); }, {{"text in ink", {0, 0, 420, 580}, isInk}, {"links", {0, 0, 420, 580}, isLink}}},
        {"audio settings on fake devices", "Audio Settings", [&] { SettingsPanel::showDialog (fakeDevices, ledra::maxInputs); }, [&] { return std::make_unique<SettingsPanel> (fakeDevices, ledra::maxInputs); }, {{"caption", {14, 0, 200, 36}, isMuted}, {"rule", {0, 36, 500, 1}, [] (juce::Colour c) { return c == ledra::Palette::rule; }}, {"device chooser text", {14, 40, 472, 260}, isInk}}},
        {"audio settings on this machine", "Audio Settings", [&] { SettingsPanel::showDialog (machineDevices, ledra::maxInputs); }, [&] { return std::make_unique<SettingsPanel> (machineDevices, ledra::maxInputs); }, {{"caption", {14, 0, 200, 36}, isMuted}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.open();
        auto* dialog = uitest::waitForDialog (c.title);
        ASSERT_NE (dialog, nullptr);
        const auto panel = c.panel();

        // The dialog is sized for JUCE's own title bar first and settles
        // around the panel once its native window is framed: on a busy
        // machine that takes a while.
        testenv::runUntil ([&] { return dialog->getLocalBounds() == panel->getLocalBounds(); },
                           5000);

        const auto onScreen = dialog->createComponentSnapshot (dialog->getLocalBounds());
        const auto alone = uitest::render (*panel);
        ASSERT_EQ (onScreen.getBounds(), alone.getBounds());

        int differing = 0;

        for (int y = 0; y < alone.getHeight(); ++y)
            for (int x = 0; x < alone.getWidth(); ++x)
                if (onScreen.getPixelAt (x, y).getARGB() != alone.getPixelAt (x, y).getARGB())
                    ++differing;

        EXPECT_EQ (differing, 0);

        for (const auto& mark : c.marks)
            EXPECT_GT (uitest::countPixels (onScreen, mark.area, mark.test), 20) << mark.what;

        uitest::closeAllDialogs();
    }
}
