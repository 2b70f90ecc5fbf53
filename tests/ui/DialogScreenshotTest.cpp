#include "DialogTestSupport.h"
#include "FakeAudioDevices.h"
#include "ui/HelpPanel.h"
#include "ui/SettingsPanel.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** build/tests/screenshots: where the pictures of the dialogs go for a person to look at. */
juce::File screenshotFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("screenshots");
}
} // namespace

// Opens each dialog as the program does, takes a picture of the window and
// writes it as a PNG; the file must read back as the same picture.
TEST (DialogScreenshots, EachDialogIsWrittenAsAPng)
{
    ledra::LookAndFeel_Quillon laf;
    uitest::FakeDeviceManager fakeDevices ({{"Fake ALSA", true}, {"Fake JACK", false}});
    ASSERT_TRUE (fakeDevices.start().isEmpty());
    juce::AudioDeviceManager machineDevices;
    machineDevices.initialise (2, 0, nullptr, true);
    const uitest::DialogCleanup cleanup;

    struct Case
    {
        const char* fileName;
        const char* title;
        std::function<void()> open;
    };

    const Case cases[] = {
        {"setup-guide.png", "Setup Guide", [&]
         { ledra::HelpPanel::showSetupGuide (laf); }},
        {"audio-settings-fake-devices.png", "Audio Settings", [&]
         { SettingsPanel::showDialog (fakeDevices); }},
        {"audio-settings-this-machine.png", "Audio Settings", [&]
         { SettingsPanel::showDialog (machineDevices); }},
    };

    ASSERT_TRUE (screenshotFolder().createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        c.open();
        auto* dialog = uitest::waitForDialog (c.title);
        ASSERT_NE (dialog, nullptr);
        testenv::pump (200); // let the window settle and paint

        const auto picture = dialog->createComponentSnapshot (dialog->getLocalBounds());
        const auto file = screenshotFolder().getChildFile (c.fileName);
        file.deleteFile();

        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
        }

        const auto readBack = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (readBack.isValid());
        ASSERT_EQ (readBack.getBounds(), picture.getBounds());

        for (int y = 0; y < picture.getHeight(); y += 7)
            for (int x = 0; x < picture.getWidth(); x += 7)
                ASSERT_EQ (readBack.getPixelAt (x, y).getARGB(), picture.getPixelAt (x, y).getARGB()) << "at " << x << ", " << y;

        uitest::closeAllDialogs();
    }
}
