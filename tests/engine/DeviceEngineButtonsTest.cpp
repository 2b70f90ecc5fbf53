// The Launchpad answers back: its input opened with its output, its buttons
// sending the Mackie Control's bank, channel and record-ready buttons to the
// DAW, clearing clip lights and changing the audio meter; what the device
// says of its model; and what it sends that is no press, ignored and counted.
#include "EngineFixture.h"

using namespace ledra;

namespace
{
using Bytes = std::vector<int>;
} // namespace

using DeviceEngineButtons = EngineFixture;

TEST_F (DeviceEngineButtons, TheInputOpensWithTheLaunchpadAndTheNoteGoes)
{
    startWithLaunchpad();
    EXPECT_EQ (countLines ("Launchpad buttons: Launchpad lp-1"), 1);
    EXPECT_TRUE (engine->launchpadButtonsOpen());
    EXPECT_EQ (countLines ("NOTE: Launchpad MIDI input not yet opened"), 0);

    engine->release();
    EXPECT_FALSE (engine->launchpadButtonsOpen());
}

// Each arrow in DAW mode is the surface's BANK or CHANNEL button, pressed and released.
TEST_F (DeviceEngineButtons, ArrowsInDawModeMoveTheHostsBankAndChannel)
{
    auto lp = startInDawMode();
    const struct
    {
        int led;
        int note;
    } cases[] = {{93, 0x2E}, {94, 0x2F}, {91, 0x30}, {92, 0x31}};

    for (const auto& c : cases)
    {
        const auto before = dawHost.output->messages().size();
        ASSERT_TRUE (lp->press (c.led));
        tick();
        ASSERT_TRUE (lp->release (c.led));
        tick();
        EXPECT_EQ (hostHeard (before), (std::vector<Bytes> {{0x90, c.note, 0x7F}, {0x90, c.note, 0x00}})) << c.led;
    }
}

TEST_F (DeviceEngineButtons, AStripsArmPadSendsItsRecordReadyAndItsClipPadClearsTheClip)
{
    auto lp = startInDawMode();

    // Strip 8 at level 10 (seven pads) with its clip on: the clip pad lit above them.
    ASSERT_TRUE (dawHost.input->send ({0xD0, 0x7A}));
    ASSERT_TRUE (dawHost.input->send ({0xD0, 0x7E}));
    tick();
    EXPECT_EQ (lp->pad (0, 7), (sim::Launchpad::Colour {127, 0, 0})) << lp->describeGrid();

    const auto before = dawHost.output->messages().size();
    ASSERT_TRUE (lp->press (88)); // the clip pad
    tick();
    EXPECT_TRUE (lp->pad (0, 7).isDark()) << "the clip went dark\n"
                                          << lp->describeGrid();
    EXPECT_EQ (lp->litPadsInColumn (7), 7) << "the meter stays";
    ASSERT_TRUE (lp->release (88));
    tick();
    EXPECT_TRUE (hostHeard (before).empty()) << "clearing a clip is the surface's own";

    // Strip 8's arm pad, the foot of its column: REC/RDY 8 (note 07).
    ASSERT_TRUE (lp->press (18));
    tick();
    ASSERT_TRUE (lp->release (18));
    tick();
    EXPECT_EQ (hostHeard (before), (std::vector<Bytes> {{0x90, 0x07, 0x7F}, {0x90, 0x07, 0x00}}));

    // Lit only when the host says the track is armed.
    EXPECT_TRUE (lp->pad (7, 7).isDark() || lp->pad (7, 7).green > 0) << "the arm pad shows the meter, not the press";
    ASSERT_TRUE (dawHost.input->send ({0x90, 0x07, 0x7F}));
    tick();
    EXPECT_EQ (lp->pad (7, 7), (sim::Launchpad::Colour {127, 0, 0}));
}

// The device releases a pad with a note-on of velocity 0, which PipeWire's
// JACK MIDI passes on as a note-off with velocity 40: a release all the same.
TEST_F (DeviceEngineButtons, APadsReleaseArrivingAsANoteOffIsARelease)
{
    auto lp = startInDawMode();
    const auto before = dawHost.output->messages().size();
    ASSERT_TRUE (lp->press (18)); // strip 8's arm pad
    tick();
    ASSERT_TRUE (lp->sendFromDevice (juce::MidiMessage (0x80, 18, 0x40)));
    tick();
    EXPECT_EQ (hostHeard (before), (std::vector<Bytes> {{0x90, 0x07, 0x7F}, {0x90, 0x07, 0x00}}));
    EXPECT_EQ (engine->heldButtons().count(), 0u);
    EXPECT_EQ (countLines ("Launchpad buttons: ignored"), 0);
}

// In Audio mode the arrows step through the styles and orientations, as the
// window's controls do, and the mode switch goes to DAW mode and back.
TEST_F (DeviceEngineButtons, AudioModeButtonsChangeTheMeter)
{
    auto lp = startWithLaunchpad();
    setChoice (ParameterIds::meterStyle, 0);
    setChoice (ParameterIds::orientation, 0);

    const struct
    {
        int led;
        const char* id;
        int expected;
    } steps[] = {
        {94, ParameterIds::meterStyle, 1},
        {94, ParameterIds::meterStyle, 2},
        {93, ParameterIds::meterStyle, 1},
        {93, ParameterIds::meterStyle, 0},
        {93, ParameterIds::meterStyle, 5}, // wraps to the last style, Channels
        {92, ParameterIds::orientation, 1},
        {91, ParameterIds::orientation, 0},
        {91, ParameterIds::orientation, 3},
        {98, ParameterIds::mode, dawMode},
        {98, ParameterIds::mode, audioMode},
    };

    for (const auto& s : steps)
    {
        ASSERT_TRUE (lp->press (s.led));
        tick();
        ASSERT_TRUE (lp->release (s.led));
        tick();
        EXPECT_EQ (meter.intParameter (s.id), s.expected) << s.led << " " << s.id;
    }
}

// A press held while the mode changes is released to the host before its port closes.
TEST_F (DeviceEngineButtons, AHeldPressIsReleasedWhenThePictureChanges)
{
    auto lp = startInDawMode();
    const auto before = dawHost.output->messages().size();
    ASSERT_TRUE (lp->press (94));
    tick();
    EXPECT_EQ (engine->heldButtons().count(), 1u);

    setMode (audioMode);
    tick();
    EXPECT_EQ (hostHeard (before), (std::vector<Bytes> {{0x90, 0x2F, 0x7F}, {0x90, 0x2F, 0x00}}));
    EXPECT_EQ (engine->heldButtons().count(), 0u);

    // The finger comes off later: nothing more goes anywhere.
    const auto after = dawHost.output->messages().size();
    ASSERT_TRUE (lp->release (94));
    tick();
    EXPECT_EQ (dawHost.output->messages().size(), after);
    EXPECT_EQ (meter.intParameter (ParameterIds::meterStyle), 0) << "the release of a DAW press is no Audio press";
}

TEST_F (DeviceEngineButtons, NothingGoesToAPortWithoutAWayBackToTheHost)
{
    world.addInput ("Listen Only", "listen-in"); // a port with no output of its name
    rememberPortName ("Listen Only");
    auto lp = startWithLaunchpad();
    setMode (dawMode);
    tick();

    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (lp->press (94));
        tick();
        ASSERT_TRUE (lp->release (94));
        tick();
    }

    EXPECT_EQ (countLines ("Launchpad buttons: ignored a press for the DAW with its port closed or without a way back to it"), 1);
    engine->release();
    EXPECT_EQ (countLines ("Launchpad buttons: 3 presses; ignored: 3 a press for the DAW"), 1) << lines().joinIntoString ("\n");
}

// What the device sends that is no press of ours is ignored and counted, one
// line per kind; a flood costs a bounded amount of work a tick.
TEST_F (DeviceEngineButtons, WhatIsNoPressIsIgnoredCountedAndSaidOnce)
{
    auto lp = startInDawMode();
    const auto before = dawHost.output->messages().size();
    const struct
    {
        std::vector<int> bytes;
        const char* kind;
    } messages[] = {
        {{0x80, 0x3C, 0x00}, "Launchpad buttons: ignored a note-off"},                                        // a key of its own layouts, no pad
        {{0x98, 0x24, 0x7F}, "Launchpad buttons: ignored a message of the device's own layouts (Live mode)"}, // its drum layout
        {{0x90, 0x3C, 0x7F}, "Launchpad buttons: ignored a message of the device's own layouts (Live mode)"}, // a key, no pad
        {{0xB0, 0x0A, 0x7F}, "Launchpad buttons: ignored a message of the device's own layouts (Live mode)"}, // no button of ours
        {{0xA0, 0x0B, 0x40}, "Launchpad buttons: ignored a message no button sends"},
    };

    for (const auto& m : messages)
    {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE (lp->sendFromDevice (juce::MidiMessage (m.bytes[0], m.bytes[1], m.bytes[2])));

        tick();
        EXPECT_EQ (countLines (m.kind), 1) << m.kind;
    }

    EXPECT_EQ (countLines ("Launchpad buttons: ignored a note-off (80 3c 00); more are counted"), 1) << "the first of a kind shows its bytes";

    EXPECT_TRUE (hostHeard (before).empty());

    // A button stuck down sending a thousand messages: a tick takes a bounded share.
    for (int i = 0; i < 1000; ++i)
        lp->sendFromDevice (juce::MidiMessage (0xB0, 94, i % 2 == 0 ? 127 : 0));

    tick();
    EXPECT_LE (hostHeard (before).size(), 64u) << "one tick's work is bounded";

    for (int i = 0; i < 40; ++i)
        tick();

    EXPECT_LE (hostHeard (before).size(), 1000u);
    EXPECT_EQ (hostHeard (before).size() % 2, 0u) << "every press the host heard was released";
}

TEST_F (DeviceEngineButtons, PressesBeforeTheDeviceIsInProgrammerModeAreIgnored)
{
    dawHost = world.addVirtualPort (dawHostPortName);
    rememberPortName (dawHostPortName);
    auto lp = addLaunchpad ("lp-1");
    rememberDefaultOutput ("lp-1");
    startEngine();
    lp->sendFromDevice (juce::MidiMessage (0xB0, 94, 127)); // between the switch and the blanking
    tick();
    EXPECT_EQ (countLines ("Launchpad buttons: ignored a press before the device was in programmer mode"), 1);
    EXPECT_EQ (engine->heldButtons().count(), 0u);
}

TEST_F (DeviceEngineButtons, WithoutItsInputTheMetersWorkAndTheLogSaysWhyOnce)
{
    auto lp = addLaunchpad ("lp-1", {}, false);
    rememberDefaultOutput ("lp-1");
    startEngine();
    tick (2);
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
    EXPECT_FALSE (engine->launchpadButtonsOpen());

    // Replugged: taken over again, the reason not said again.
    world.unplug ("lp-1");
    tickThroughListCheck();
    world.replug ("lp-1");
    tickThroughListCheck();
    tick (2);
    EXPECT_EQ (countLines ("Launchpad back: "), 1);
    EXPECT_EQ (countLines ("Launchpad buttons unavailable: no input of Launchpad lp-1 is listed"), 1);
}

TEST_F (DeviceEngineButtons, ReplugAndSleepOpenTheInputAgain)
{
    auto lp = startWithLaunchpad();
    world.unplug ("lp-1");
    tickThroughListCheck();
    EXPECT_FALSE (engine->launchpadButtonsOpen());
    world.replug ("lp-1");
    tickThroughListCheck();
    tick (2);
    EXPECT_TRUE (engine->launchpadButtonsOpen());
    EXPECT_EQ (countLines ("Launchpad buttons: Launchpad lp-1"), 2);

    world.sleep();
    world.wake();
    tick();
    tickThroughListCheck();
    tick (2);
    EXPECT_TRUE (engine->launchpadButtonsOpen());
    setMode (audioMode);
    ASSERT_TRUE (lp->press (94));
    tick();
    EXPECT_EQ (meter.intParameter (ParameterIds::meterStyle), 1) << "the buttons work after the wake";
}

// On Windows a DAW that claimed the Launchpad holds its input: the meters go on.
class DeviceEngineButtonsOnWindows : public EngineFixture
{
protected:
    DeviceEngineButtonsOnWindows()
        : EngineFixture (sim::Os::windows) {}
};

TEST_F (DeviceEngineButtonsOnWindows, AnInputADawHoldsLeavesTheButtonsUnavailable)
{
    auto lp = addLaunchpad ("lp-1");
    rememberDefaultOutput ("lp-1");

    // The DAW, another program on the same devices, opened the input first.
    sim::Platform daw (world);
    struct Nothing : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
    } nothing;
    auto held = daw.openInput ("lp-1", &nothing);
    ASSERT_NE (held, nullptr);

    startEngine();
    tick (2);
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer) << "the meters work without the buttons";
    EXPECT_FALSE (engine->launchpadButtonsOpen());
    EXPECT_EQ (countLines ("Launchpad buttons unavailable: the input of Launchpad lp-1 could not be opened (another program, a DAW, may hold it)"), 1);
    held.reset();
}

//==============================================================================
// What the device says of its model when asked, against its port's name.
using DeviceEngineInquiry = EngineFixture;

TEST_F (DeviceEngineInquiry, ADeviceThatAnswersAsAnotherModelIsTakenOverAsThat)
{
    // A Mini MK3 on a port named like an X: the X's bytes first, which it
    // ignores; then its answer, and its own bytes.
    auto lp = world.addLaunchpad ("LPX MIDI", "lp-1", LP_MINI_MK3);
    launchpads.push_back (lp);
    rememberDefaultOutput ("lp-1");
    startEngine();
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::live);
    tick (3);
    EXPECT_EQ (countLines ("Launchpad answered the device inquiry as a Launchpad Mini MK3, its port's name says Launchpad X: taken over as a Launchpad Mini MK3"), 1);
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
    EXPECT_STREQ (launchpadModel (engine->launchpadModelIndex()).name, "Launchpad Mini MK3");
    EXPECT_EQ (meter.modelIndex, engine->launchpadModelIndex());

    // The X's takeover was ignored by the device: counted there, not shown.
    const int ignoredByDevice = lp->unparsedCount();
    EXPECT_GE (ignoredByDevice, 1);
    tick (2);
    EXPECT_EQ (lp->litPadCount(), 0);
    EXPECT_EQ (lp->unparsedCount(), ignoredByDevice) << "nothing more in another model's bytes";
    launchpads.clear(); // its ignored first messages are this test's point
}

TEST_F (DeviceEngineInquiry, ADeviceInItsBootloaderIsNotTakenOver)
{
    auto lp = world.addLaunchpad ("LPX MIDI", "lp-1", LP_X, true, true);
    rememberDefaultOutput ("lp-1");
    startEngine();
    tick (3);
    EXPECT_EQ (countLines ("Launchpad answered from its bootloader (a firmware update): not taken over"), 1);
    EXPECT_TRUE (engine->launchpadInBootloader());
    const int sent = lp->sendCount.load();
    setMode (dawMode);
    tick (10);
    engine->release();
    EXPECT_EQ (lp->sendCount.load(), sent) << "nothing more is sent to it, not even at the quit";
    EXPECT_EQ (countLines ("Shutdown: Launchpad blanked"), 0);
}

TEST_F (DeviceEngineInquiry, NoAnswerOrAnAnswerOfNoLaunchpadLeavesItToThePortsName)
{
    // No answer within a second: said once.
    auto quiet = world.addLaunchpad ("LPX MIDI", "lp-1", LP_X);
    quiet->answersInquiry = false;
    rememberDefaultOutput ("lp-1");
    startEngine();
    tick (2);
    nowMs = nowMs + 999.0;
    tick();
    EXPECT_EQ (countLines ("Launchpad did not answer"), 0);
    nowMs = nowMs + 2.0;
    tick (5);
    EXPECT_EQ (countLines ("Launchpad did not answer the device inquiry within a second: its port's name decides (Launchpad X)"), 1);
    EXPECT_EQ (quiet->mode(), sim::Launchpad::Mode::programmer);

    // An answer from another maker's device: said, and the name decides.
    engine.reset();
    devices->attachDeviceManager (nullptr, nullptr);
    devices->setDefaultOutput ({});
    auto other = world.addLaunchpad ("LPProMK3 MIDI", "lp-2", LP_PRO_MK3);
    other->answersInquiry = false;
    rememberDefaultOutput ("lp-2");
    startEngine();
    ASSERT_TRUE (other->sendFromDevice (juce::MidiMessage::createSysExMessage (
        std::vector<juce::uint8> {0x7E, 0x00, 0x06, 0x02, 0x00, 0x21, 0x09, 0x01, 0x02, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04}.data(), 15)));
    tick (3);
    EXPECT_EQ (countLines ("Launchpad's answer to the device inquiry is no Launchpad's (f0 7e 00 06 02 00 21 09 01 02 00 00 01 02 03 04 f7): its port's name decides (Launchpad Pro MK3)"), 1);
    EXPECT_STREQ (launchpadModel (engine->launchpadModelIndex()).name, "Launchpad Pro MK3");
    EXPECT_EQ (other->mode(), sim::Launchpad::Mode::programmer);
}
