#include "WindowFixture.h"
#include "editor/AppEditor.h"
#include "platform/SettingsFiles.h"

using namespace ledra;

using AppWindowLifecycle = WindowFixture;

TEST_F (AppWindowLifecycle, StartsWithoutSettingsAndSizesToTheEditor)
{
    startWindow();

    EXPECT_EQ (window->getName(), "Ledra: Launchpad Mini MK3");
    EXPECT_TRUE (window->isVisible());
    EXPECT_FALSE (window->isResizable());
    ASSERT_NE (window->getContentComponent(), nullptr);
    EXPECT_EQ (window->getContentComponent()->getWidth(), 640);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 445);
    EXPECT_EQ (countLines ("Startup: remembered Launchpad"), 0);

    // The editor shows the window's devices and the holder's audio device.
    auto* content = dynamic_cast<AppWindow::ContentComponent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_NE (dynamic_cast<ledra::AppEditor*> (content->getEditor()), nullptr);
    EXPECT_EQ (controls().audioDevice(), window->getPluginHolder().deviceManager.getCurrentAudioDevice());
    EXPECT_FALSE ((bool) window->getPluginHolder().getMuteInputValue().getValue());
}

TEST_F (AppWindowLifecycle, SettingsFilesSitBesideTheLog)
{
    startWindow();
    choosePort ("port");
    window.reset();

    const auto folder = getLogFile().getParentDirectory();
    const auto settings = folder.getChildFile ("Ledra Launchpad Mini MK3.settings");
    const auto mcu = folder.getChildFile ("Ledra Launchpad Mini MK3.mcu");
    ASSERT_TRUE (settings.existsAsFile());
    ASSERT_TRUE (mcu.existsAsFile());

    auto xml = juce::parseXML (settings);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    juce::StringArray keys;

    for (auto* value : xml->getChildIterator())
        keys.add (value->getStringAttribute ("name"));

    EXPECT_TRUE (keys.contains ("audioSetup"));
    EXPECT_TRUE (keys.contains ("shouldMuteInput"));

    juce::PropertiesFile reread (settingsFileOptions (".settings"));
    EXPECT_FALSE (reread.getBoolValue ("shouldMuteInput", true));
    juce::PropertiesFile mcuReread (settingsFileOptions (".mcu"));
    EXPECT_EQ (mcuReread.getValue ("mcuPortName"), "port");
}

TEST_F (AppWindowLifecycle, BrokenSettingsFilesGiveDefaults)
{
    const auto folder = getLogFile().getParentDirectory();
    folder.getChildFile ("Ledra Launchpad Mini MK3.settings").replaceWithText ("<PROPERTIES><VALUE name=\"audioSetup\" val=\"<DEVICESETUP deviceType=");
    folder.getChildFile ("Ledra Launchpad Mini MK3.mcu").replaceWithText ("\x01\x02 garbage");

    startWindow();
    EXPECT_EQ (controls().mcuPortName(), "");
    EXPECT_EQ (processor().intParameter (ledra::ParameterIds::meterStyle), 1);
    tick (5);
}

TEST_F (AppWindowLifecycle, SettingsFilesThatAreNotTextArePutAside)
{
    const auto folder = getLogFile().getParentDirectory();
    const char garbage[] = "<?xml version=\"1.0\"\xff\xfe\xfe<PROPERTIES><VALUE name=\"mcuPortName\" val=\"x\"/>";
    const char* const names[] = {"Ledra Launchpad Mini MK3.settings", "Ledra Launchpad Mini MK3.mcu"};

    for (const char* name : names)
        folder.getChildFile (name).replaceWithData (garbage, sizeof (garbage) - 1);

    startWindow();
    EXPECT_EQ (controls().mcuPortName(), "");

    for (const char* name : names)
    {
        const auto kept = folder.getChildFile (juce::String (name) + ".unreadable");
        ASSERT_TRUE (kept.existsAsFile()) << name;
        juce::MemoryBlock data;
        kept.loadFileAsData (data);
        EXPECT_EQ (data, juce::MemoryBlock (garbage, sizeof (garbage) - 1)) << "the user's file is kept as it was";
        EXPECT_EQ (countLines ("NOTE: settings file \"" + juce::String (name) + "\" is not readable text"), 1);
    }

    tick (3);
}

TEST_F (AppWindowLifecycle, NonsenseSettingValuesAreHarmless)
{
    const auto folder = getLogFile().getParentDirectory();
    folder.getChildFile ("Ledra Launchpad Mini MK3.settings")
        .replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES>"
                          "<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"NoSuchType\" audioDeviceRate=\"-5\" "
                          "audioDeviceBufferSize=\"999999999\" defaultMidiOutputDevice=\"nowhere\"/></VALUE>"
                          "<VALUE name=\"shouldMuteInput\" val=\"banana\"/>"
                          "<VALUE name=\"filterState\" val=\"@@@not base64@@@\"/>"
                          "</PROPERTIES>");

    startWindow();
    EXPECT_EQ (devices->getDefaultOutputIdentifier(), "");
    EXPECT_FALSE ((bool) window->getPluginHolder().getMuteInputValue().getValue());
    EXPECT_EQ (processor().intParameter (ledra::ParameterIds::meterStyle), 1);
    tick (5);
}

TEST_F (AppWindowLifecycle, TeardownClosesTheMcuPortAndAudioDevice)
{
    startWindow();
    window.reset();
    EXPECT_EQ (countLines ("MCU port closed: (none)"), 1);
    EXPECT_EQ (countLines ("Shutdown: "), 0); // no Launchpad selected
}

TEST_F (AppWindowLifecycle, TheWindowTimerTicksEveryEightMilliseconds)
{
    // The clock of every send: 125 ticks a second, which the latency budget
    // (one frame, one tick, one block) counts on.
    window = std::make_unique<AppWindow> (*devices);
    EXPECT_TRUE (window->getClock().isRunning());
    EXPECT_EQ (window->getClock().getPeriodMs(), 8);
}
