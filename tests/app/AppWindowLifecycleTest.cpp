#include "WindowFixture.h"
#include "app/SettingsKeeper.h"
#include "editor/AppEditor.h"
#include "editor/DeviceStatus.h"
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

// A settings file that cannot be read is said, kept aside whole under a
// name no save takes, and the musician is told until a choice is saved.
TEST_F (AppWindowLifecycle, UnreadableSettingsFilesAreSaidAndKept)
{
    const auto folder = getLogFile().getParentDirectory();
    const char binary[] = "<?xml version=\"1.0\"\xff\xfe\xfe<PROPERTIES><VALUE name=\"mcuPortName\" val=\"x\"/>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes; // empty with folder: a folder in the file's place
        bool folder;
        const char* reason;
    };

    const std::vector<Case> cases = {
        {"random bytes", juce::MemoryBlock (binary, sizeof (binary) - 1), false, "not text"},
        {"text, not XML", juce::MemoryBlock ("mcuPortName = port 1\n", 21), false, "not settings"},
        {"XML cut off", juce::MemoryBlock ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"mcuPortName\" val=\"po", 66), false, "not settings"},
        {"another document", juce::MemoryBlock ("<html><body/></html>", 20), false, "not settings"},
        {"a folder", {}, true, "it is a folder"},
    };

    for (const char* name : {"Ledra Launchpad Mini MK3.settings", "Ledra Launchpad Mini MK3.mcu"})
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (name) + ": " + c.what);
            const auto file = folder.getChildFile (name);
            const auto keptName = juce::String (name) + ".unreadable";

            // A file put aside before, by an earlier start: never replaced.
            const auto earlier = folder.getChildFile (keptName);
            earlier.replaceWithText ("an earlier start's file");

            if (c.folder)
            {
                ASSERT_TRUE (file.createDirectory());
                ASSERT_TRUE (file.getChildFile ("inside").replaceWithText ("kept"));
            }
            else
                ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

            const auto warning = "WARNING: settings file \"" + file.getFullPathName() + "\" could not be read (" + c.reason;
            const auto warningsBefore = countLines ("WARNING: settings file \"");
            const auto thisBefore = countLines (warning);

            startWindow();
            EXPECT_EQ (controls().mcuPortName(), "");
            EXPECT_EQ (processor().intParameter (ledra::ParameterIds::meterStyle), 1) << "the default style";
            EXPECT_EQ (countLines (warning), thisBefore + 1);
            EXPECT_EQ (countLines ("WARNING: settings file \""), warningsBefore + 1) << "the other file is said only when it cannot be read";

            const auto kept = folder.getChildFile (keptName + "-2");
            ASSERT_TRUE (kept.exists());
            EXPECT_EQ (earlier.loadFileAsString(), "an earlier start's file");

            if (c.folder)
                EXPECT_EQ (kept.getChildFile ("inside").loadFileAsString(), "kept");
            else
            {
                juce::MemoryBlock data;
                kept.loadFileAsData (data);
                EXPECT_EQ (data, c.bytes) << "what the musician had is kept as it was";
            }

            tick (ledra::SettingsKeeper::checkPeriodTicks * 2);
            EXPECT_EQ (ledra::DeviceStatus::of (processor(), controls()).text(), "Settings could not be read; defaults used")
                << "said while the defaults are all there is";

            // A choice saved: the settings are the musician's again.
            choosePort ("port 9");
            EXPECT_NE (ledra::DeviceStatus::of (processor(), controls()).text(), "Settings could not be read; defaults used");
            EXPECT_TRUE (file.existsAsFile());
            EXPECT_TRUE (ledra::whyUnreadableSettings (file).isEmpty());
            EXPECT_TRUE (kept.exists()) << "the save writes the settings file, not what was kept";

            window.reset();
            folder.getChildFile ("Ledra Launchpad Mini MK3.settings").deleteFile();
            folder.getChildFile ("Ledra Launchpad Mini MK3.mcu").deleteFile();
            kept.deleteRecursively();
            earlier.deleteFile();
        }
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
