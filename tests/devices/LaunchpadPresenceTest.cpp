// The chosen Launchpad known by name and identifier, as the platform lists
// devices: found again under a new identifier, never mistaken for another
// device that took its old one, and remembered while it is away.
#include "devices/LaunchpadPresence.h"
#include "WindowFixture.h"
#include "grid/LaunchpadProtocol.h"
#include "midi/StoredDefaultOutput.h"

using namespace ledra;

namespace
{
const juce::String launchpadName = "Launchpad Mini MK3 LPMiniMK3 MIDI Out";
} // namespace

class LaunchpadPresenceTest : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        presence = std::make_unique<LaunchpadPresence> (*devices);
    }

    void TearDown() override
    {
        presence.reset();
        DevicesFixture::TearDown();
    }

    std::unique_ptr<LaunchpadPresence> presence;
};

TEST_F (LaunchpadPresenceTest, AtStartTheRememberedLaunchpadIsFoundByIdentifierOrByName)
{
    using State = LaunchpadPresence::State;

    struct Case
    {
        const char* what;
        juce::String listedAs;       // where the Launchpad is now; empty: not plugged in
        juce::String defaultAtStart; // what the device manager restored
        State expected;
        juce::String chosen; // the default output afterwards
    };

    for (const auto& c : {Case {"under its stored identifier", "lp-1", "lp-1", State::present, "lp-1"},
                          Case {"replugged between runs", "lp-9", "", State::present, "lp-9"},
                          Case {"not plugged in", "", "", State::lost, ""}})
    {
        SCOPED_TRACE (c.what);
        sim::MidiWorld place;
        sim::Platform system (place);
        JuceMidiDevices midi (system);

        if (c.listedAs.isNotEmpty())
            place.addLaunchpad (launchpadName, c.listedAs);

        midi.setDefaultOutput (c.defaultAtStart);
        LaunchpadPresence launchpad (midi);

        EXPECT_EQ (launchpad.start ({launchpadName, "lp-1"}), c.expected);
        EXPECT_EQ (midi.getDefaultOutputIdentifier(), c.chosen);
        EXPECT_EQ (launchpad.getDevice().name, launchpadName) << "known by name, also while away";
        EXPECT_EQ (launchpad.output() != nullptr, c.expected == State::present);
    }
}

TEST_F (LaunchpadPresenceTest, AnotherDeviceUnderTheStoredIdentifierIsLetGo)
{
    // The old number went to a synthesizer, which the device manager reopened.
    auto synth = std::make_shared<sim::RecordingOutput>();
    world.addOutput ("Synth", "lp-1", synth);
    devices->setDefaultOutput ("lp-1");

    EXPECT_EQ (presence->start ({launchpadName, "lp-1"}), LaunchpadPresence::State::lost);
    EXPECT_EQ (devices->getDefaultOutputIdentifier(), "") << "the synthesizer is not the Launchpad";
    EXPECT_EQ (presence->output(), nullptr);
    EXPECT_TRUE (synth->messages().empty());
}

TEST_F (LaunchpadPresenceTest, NoneRememberedFollowsWhateverIsChosen)
{
    EXPECT_EQ (presence->start ({}), LaunchpadPresence::State::none);

    addLaunchpad ("lp-1", launchpadName);
    devices->setDefaultOutput ("lp-1");
    presence->followDefaultOutput();
    EXPECT_EQ (presence->getState(), LaunchpadPresence::State::present);
    EXPECT_EQ (presence->getDevice().identifier, "lp-1");

    devices->setDefaultOutput ({});
    presence->followDefaultOutput();
    EXPECT_EQ (presence->getState(), LaunchpadPresence::State::none);
    EXPECT_EQ (presence->output(), nullptr);
}

TEST_F (LaunchpadPresenceTest, LostOnceWhenItLeavesTheListAndFoundOnlyByItsExactName)
{
    auto lp = addLaunchpad ("lp-1", launchpadName);
    devices->setDefaultOutput ("lp-1");
    presence->followDefaultOutput();

    EXPECT_FALSE (presence->checkLost (devices->getAvailableOutputs()));
    EXPECT_EQ (presence->findReturned (devices->getAvailableOutputs()).name, "") << "only a lost Launchpad returns";

    world.unplug ("lp-1");
    EXPECT_TRUE (presence->checkLost (devices->getAvailableOutputs()));
    EXPECT_FALSE (presence->checkLost (devices->getAvailableOutputs())) << "lost once";
    EXPECT_EQ (presence->getState(), LaunchpadPresence::State::lost);
    EXPECT_EQ (presence->output(), nullptr) << "nothing is sent to a device that is gone";

    // A name that differs only in case, or in one letter, is another device.
    world.addOutput (launchpadName.toLowerCase(), "other-1", std::make_shared<sim::RecordingOutput>());
    world.addOutput ("Launchpad Mini MK3 LPMiniMK3 MIDI 0ut", "other-2", std::make_shared<sim::RecordingOutput>());
    EXPECT_EQ (presence->findReturned (devices->getAvailableOutputs()).name, "");

    const auto identifier = world.replug ("lp-1");
    const auto returned = presence->findReturned (devices->getAvailableOutputs());
    EXPECT_EQ (returned.name, launchpadName);
    EXPECT_EQ (returned.identifier, identifier);
}

// PipeWire's bridge puts the USB path in the name and a2jmidid the ALSA
// client number: plugged into another socket, the Launchpad comes back under
// another name. Only one candidate may be taken: of two that could be it,
// the musician chooses.
TEST_F (LaunchpadPresenceTest, FoundAgainInAnotherSocketButNeverByGuess)
{
    const juce::String before = "Midi-Bridge:Focusrite - Novation Launchpad Mini MK3 at usb-0000:00:14-0-2- full speed:(playback_1) Launchpad Mini MK3 LPMiniMK3 MI";
    const juce::String after = "Midi-Bridge:Focusrite - Novation Launchpad Mini MK3 at usb-0000:00:14-0-4- full speed:(playback_1) Launchpad Mini MK3 LPMiniMK3 MI";
    const juce::String otherSocket = "Midi-Bridge:Focusrite - Novation Launchpad Mini MK3 at usb-0000:00:14-0-3- full speed:(playback_1) Launchpad Mini MK3 LPMiniMK3 MI";
    const juce::String itsDawPort = "Midi-Bridge:Focusrite - Novation Launchpad Mini MK3 at usb-0000:00:14-0-4- full speed:(playback_2) Launchpad Mini MK3 LPMiniMK3 DA";

    world.addOutput (itsDawPort, "daw-port", std::make_shared<sim::RecordingOutput>());
    auto lp = world.addLaunchpad (after, "lp-new");
    presence->waitFor ({before, "lp-old"});

    const auto found = presence->findReturned (devices->getAvailableOutputs());
    EXPECT_EQ (found.identifier, "lp-new");
    EXPECT_TRUE (presence->reselect (found));
    EXPECT_EQ (presence->getDevice().name, after) << "known by its new name from now on";

    // Two that could be it: neither is taken.
    presence->waitFor ({before, "lp-old"});
    world.addLaunchpad (otherSocket, "lp-third");
    EXPECT_EQ (presence->findReturned (devices->getAvailableOutputs()).name, "");

    // Two of exactly its name likewise.
    presence->waitFor ({launchpadName, "lp-old"});
    world.addLaunchpad (launchpadName, "twin-1");
    world.addLaunchpad (launchpadName, "twin-2");
    EXPECT_EQ (presence->findReturned (devices->getAvailableOutputs()).name, "");
}

// At start, the remembered Launchpad's exact name listed is the Launchpad,
// though a second one in another socket differs from it only there: that
// one is no reason to leave the choice to the musician.
TEST_F (LaunchpadPresenceTest, AtStartItsExactNameIsTakenBeforeAnotherSocket)
{
    const juce::String remembered = "Midi-Bridge:Focusrite - Novation Launchpad Mini MK3 at usb-0000:00:14-0-2- full speed:(playback_1) Launchpad Mini MK3 LPMiniMK3 MI";
    const juce::String otherSocket = "Midi-Bridge:Focusrite - Novation Launchpad Mini MK3 at usb-0000:00:14-0-3- full speed:(playback_1) Launchpad Mini MK3 LPMiniMK3 MI";
    addLaunchpad ("lp-other", otherSocket);
    addLaunchpad ("lp-9", remembered); // replugged between runs: a new identifier

    EXPECT_EQ (presence->start ({remembered, "lp-1"}), LaunchpadPresence::State::present);
    EXPECT_EQ (devices->getDefaultOutputIdentifier(), "lp-9");
    EXPECT_EQ (presence->getDevice().name, remembered);
}

TEST_F (LaunchpadPresenceTest, ReselectingReopensTheDeviceAlsoUnderTheIdentifierAlreadySelected)
{
    // On Windows a replugged device keeps its identifier, and the device
    // manager ignores a choice of the identifier already selected: the port
    // it holds is dead, so the reselect goes through none.
    sim::MidiWorld windows (sim::Os::windows);
    sim::Platform system (windows);
    JuceMidiDevices midi (system);
    auto lp = windows.addLaunchpad (launchpadName, "lp-1");
    midi.setDefaultOutput ("lp-1");
    LaunchpadPresence launchpad (midi);
    launchpad.followDefaultOutput();

    windows.unplug ("lp-1");
    ASSERT_TRUE (launchpad.checkLost (midi.getAvailableOutputs()));
    ASSERT_EQ (windows.replug ("lp-1"), "lp-1");

    // The change messages the reselect causes are not the musician's.
    struct Watcher : juce::ChangeListener
    {
        explicit Watcher (const LaunchpadPresence& p)
            : presence (p) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            ++changes;
            reselecting = reselecting && presence.isReselecting();
        }
        const LaunchpadPresence& presence;
        int changes = 0;
        bool reselecting = true;
    } watcher (launchpad);
    midi.addChangeListener (&watcher);

    const int before = lp->sendCount.load();
    EXPECT_TRUE (launchpad.reselect (launchpad.findReturned (midi.getAvailableOutputs())));
    midi.removeChangeListener (&watcher);

    EXPECT_EQ (watcher.changes, 2) << "to none, then to the device";
    EXPECT_TRUE (watcher.reselecting);
    EXPECT_FALSE (launchpad.isReselecting());
    ASSERT_NE (launchpad.output(), nullptr);
    launchpad.output()->sendMessageNow (programmerModeMessage (ledra::launchpadModel (0), true));
    EXPECT_EQ (lp->sendCount.load(), before + 1) << "the new port reaches the device";
}

TEST_F (LaunchpadPresenceTest, TheChoiceIsStoredAlsoWhileTheLaunchpadIsAway)
{
    struct Case
    {
        const char* what;
        bool setupBefore;
        LaunchpadPresence::State state;
        bool stored;
    };

    for (const auto& c : {Case {"present", true, LaunchpadPresence::State::present, true},
                          Case {"lost", true, LaunchpadPresence::State::lost, true},
                          Case {"lost, no setup stored yet", false, LaunchpadPresence::State::lost, true},
                          Case {"none chosen", true, LaunchpadPresence::State::none, false},
                          Case {"none chosen, no setup stored yet", false, LaunchpadPresence::State::none, false}})
    {
        SCOPED_TRACE (c.what);
        juce::PropertySet settings;

        if (c.setupBefore)
        {
            juce::XmlElement setup ("DEVICESETUP");
            setup.setAttribute ("deviceType", "JACK");
            storeDefaultOutput (setup, {"Old device", "old-1"});
            settings.setValue (audioSetupKey, &setup);
        }

        LaunchpadPresence launchpad (*devices);

        if (c.state == LaunchpadPresence::State::lost)
        {
            launchpad.waitFor ({launchpadName, "lp-1"});
        }
        else if (c.state == LaunchpadPresence::State::present)
        {
            world.addLaunchpad (launchpadName, "lp-1");
            devices->setDefaultOutput ("lp-1");
            launchpad.followDefaultOutput();
        }

        launchpad.storeIn (settings);
        const auto setup = settings.getXmlValue (audioSetupKey);

        if (! c.setupBefore && ! c.stored)
        {
            EXPECT_EQ (setup, nullptr) << "nothing to store, nothing written";
            continue;
        }

        ASSERT_NE (setup, nullptr);
        const auto stored = storedDefaultOutput (setup.get());
        EXPECT_EQ (stored.name, c.stored ? launchpadName : juce::String());
        EXPECT_EQ (stored.identifier, c.stored ? juce::String ("lp-1") : juce::String());

        if (c.setupBefore)
        {
            EXPECT_EQ (setup->getStringAttribute ("deviceType"), "JACK") << "the rest of the setup is kept";
        }

        devices->setDefaultOutput ({});
    }
}
