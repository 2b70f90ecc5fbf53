#include "EngineFixture.h"
#include "LaunchpadMessages.h"
#include "grid/LaunchpadProtocol.h"

using namespace ledra;

namespace
{
using testmsg::countEqual;

juce::StringArray strings (std::initializer_list<juce::String> items)
{
    juce::StringArray result;

    for (const auto& item : items)
        result.add (item);

    return result;
}

} // namespace

class DeviceEngineTakeover : public EngineFixture
{
protected:
    const juce::MidiMessage blank = allPadsColourMessage (ledra::launchpadModel (0), 0, 0, 0);
    const juce::MidiMessage programmer = programmerModeMessage (ledra::launchpadModel (0), true);
    const juce::MidiMessage live = programmerModeMessage (ledra::launchpadModel (0), false);
};

TEST_F (DeviceEngineTakeover, RememberedLaunchpadIsSwitchedAtOnceAndBlankedTwoTicksLater)
{
    auto lp = addLaunchpad ("lp-1");
    rememberDefaultOutput ("lp-1");

    startEngine();
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);

    // The mode switch, the universal device inquiry (F0 7E 7F 06 01 F7) and
    // the mode's readback (the switch without its value); nothing of a picture.
    const auto sent = lp->messages();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (countEqual ({sent[0]}, programmer), 1);
    EXPECT_EQ (countEqual ({sent[1]}, juce::MidiMessage::createSysExMessage (std::vector<juce::uint8> {0x7E, 0x7F, 0x06, 0x01}.data(), 4)), 1);
    EXPECT_EQ (countEqual ({sent[2]}, juce::MidiMessage::createSysExMessage (std::vector<juce::uint8> {0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E}.data(), 6)), 1);
    EXPECT_TRUE (meter.fullFrameRequested);

    tick();
    EXPECT_EQ (countEqual (lp->messages(), blank), 0);
    tick();
    EXPECT_TRUE (lp->allLedsDark());
    EXPECT_EQ (countEqual (lp->messages(), blank), 1);

    const auto log = lines();
    const int remembered = testenv::findLine (log, juce::String::fromUTF8 ("Startup: remembered Launchpad found \xe2\x86\x92 takeover (id: lp-1)"));
    const int deferred = testenv::findLine (log, "Launchpad takeover: reset sent, body deferred (1 msgs)");
    const int bodySent = testenv::findLine (log, "Launchpad takeover: body sent (1 msgs)");
    EXPECT_GE (remembered, 0);
    EXPECT_GT (deferred, remembered);
    EXPECT_GT (bodySent, deferred);
}

TEST_F (DeviceEngineTakeover, NoFrameAndNoStatisticsDuringTheTwoTakeoverTicks)
{
    // Without its input: no inquiry and no button lights, the takeover and the frames alone.
    auto lp = addLaunchpad ("lp-1", {}, false);
    rememberDefaultOutput ("lp-1");
    startEngine();
    meter.outbox.push_back (testmsg::onePad (55, 10)); // an audio frame waiting: one pad

    const int before = lp->sendCount.load();
    tick();
    EXPECT_EQ (lp->sendCount.load(), before);
    tick();
    EXPECT_EQ (lp->sendCount.load(), before + 1); // the body, nothing else
    tick();
    EXPECT_EQ (lp->sendCount.load(), before + 2); // then the frame

    // The rate period starts after the takeover: its line comes 120 ticks after it.
    tick (DeviceEngine::ratePeriodTicks - 2);
    EXPECT_TRUE (rateLines().isEmpty());
    tick();
    EXPECT_EQ (rateLines(), juce::StringArray ("RATE in=0 audio=1 mcu=0 mcu_queue=0 audio_queue=0"));
}

TEST_F (DeviceEngineTakeover, ChoosingAnOutputTakesItOver)
{
    auto first = addLaunchpad ("lp-1");
    auto second = addLaunchpad ("lp-2");
    startEngine();
    const int start = lines().size();

    devices->setDefaultOutput ("lp-2");
    EXPECT_EQ (second->mode(), sim::Launchpad::Mode::programmer);
    EXPECT_EQ (first->sendCount.load(), 0);
    tick (2);
    EXPECT_TRUE (second->allLedsDark());

    // Its port's name shows no model: the device's answer to the inquiry does.
    const auto expected = strings ({
        juce::String::fromUTF8 ("Device change \xe2\x86\x92 takeover triggered (id: lp-2)"),
        "Launchpad buttons: Launchpad lp-2",
        "Launchpad takeover: reset sent, body deferred (1 msgs) (no known model, sent as a Launchpad Mini MK3)",
        "MIDI output changed: lp-2",
        "Launchpad answered the device inquiry: Launchpad Mini MK3",
        "Launchpad takeover: body sent (1 msgs)",
    });
    EXPECT_EQ (linesSince (start), expected);

    // Moving on leaves the previous device in programmer mode with its picture.
    devices->setDefaultOutput ("lp-1");
    tick (2);
    EXPECT_EQ (first->mode(), sim::Launchpad::Mode::programmer);
    EXPECT_EQ (second->mode(), sim::Launchpad::Mode::programmer);
    EXPECT_EQ (countEqual (second->messages(), live), 0);
}

TEST_F (DeviceEngineTakeover, ChoosingNoneOnlyNotesTheDisconnect)
{
    addLaunchpad ("lp-1");
    rememberDefaultOutput ("lp-1");
    startEngine();
    tick (2);
    const int start = lines().size();

    devices->setDefaultOutput ({});
    tick (3);
    EXPECT_EQ (linesSince (start), juce::StringArray ("MIDI output changed: disconnected"));
}

TEST_F (DeviceEngineTakeover, SameOutputAgainOrAudioChangesDoNothing)
{
    auto lp = addLaunchpad ("lp-1");
    startEngine();
    devices->setDefaultOutput ("lp-1");
    tick (2);
    const int start = lines().size();
    const int sends = lp->sendCount.load();
    const int changes = platform->changeMessageCount();

    devices->setDefaultOutput ("lp-1");
    EXPECT_EQ (platform->changeMessageCount(), changes);

    // An audio device change reaches the listener with the same output.
    engine->changeListenerCallback (nullptr);
    EXPECT_TRUE (linesSince (start).isEmpty());
    EXPECT_EQ (lp->sendCount.load(), sends);
}

TEST_F (DeviceEngineTakeover, TwoChangesWithinTwoTicksSendOnlyTheLastBodyOnce)
{
    auto first = addLaunchpad ("lp-1");
    auto second = addLaunchpad ("lp-2");
    startEngine();

    devices->setDefaultOutput ("lp-1");
    tick();
    devices->setDefaultOutput ("lp-2");
    tick (5);

    EXPECT_EQ (countEqual (first->messages(), blank), 0);
    EXPECT_EQ (countEqual (second->messages(), blank), 1);
    EXPECT_EQ (countLines ("Launchpad takeover: body sent"), 1);
}

TEST_F (DeviceEngineTakeover, QuittingTwiceReleasesOnce)
{
    auto lp = addLaunchpad ("lp-1");
    rememberDefaultOutput ("lp-1");
    startEngine();
    tick (3);
    lp->receive (allPadsColourMessage (ledra::launchpadModel (0), 1, 1, 1)); // something on the pads
    ASSERT_FALSE (lp->allLedsDark());

    engine->release(); // the quit request
    tick (5);          // a tick already on its way sends nothing more
    engine->release(); // the window's destructor asks again

    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::live);
    EXPECT_TRUE (lp->allLedsDark());
    EXPECT_EQ (countEqual (lp->messages(), live), 1);
    EXPECT_EQ (countEqual (lp->messages(), blank), 2); // takeover body and release
    EXPECT_EQ (countLines ("Shutdown: Launchpad blanked and returned to Live mode"), 1);

    const auto messages = lp->messages();
    ASSERT_GE (messages.size(), 2u);
    EXPECT_EQ (countEqual ({messages[messages.size() - 2]}, blank), 1);
    EXPECT_EQ (countEqual ({messages.back()}, live), 1);
}

TEST_F (DeviceEngineTakeover, QuittingWithoutALaunchpadStillClosesThePort)
{
    startEngine();
    engine->release();
    EXPECT_EQ (countLines ("MCU port closed: "), 1);
    EXPECT_EQ (countLines ("Shutdown:"), 0);
}

// No platform throws on send (a device that went away swallows silently);
// a throwing driver stays an explicit test choice for the guards around sends.
TEST_F (DeviceEngineTakeover, ThrowingDriverGivesTheWarningsAndNothingEscapes)
{
    auto lp = addLaunchpad ("lp-1", {}, false);
    startEngine();

    // the mode switch fails
    lp->throwOnSend = true;
    const int start = lines().size();
    EXPECT_NO_THROW (devices->setDefaultOutput ("lp-1"));
    EXPECT_NO_THROW (tick (2)); // no blanking was kept for later
    EXPECT_EQ (linesSince (start),
               strings ({juce::String::fromUTF8 ("Device change \xe2\x86\x92 takeover triggered (id: lp-1)"),
                         "Launchpad buttons unavailable: no input of Launchpad lp-1 is listed",
                         "WARNING: reset send failed during takeover",
                         "MIDI output changed: lp-1"}));

    // the body fails
    lp->throwOnSend = false;
    devices->setDefaultOutput ({});
    auto other = addLaunchpad ("lp-2", {}, false);
    devices->setDefaultOutput ("lp-2");
    other->throwOnSend = true;
    const int beforeBody = lines().size();
    EXPECT_NO_THROW (tick (2));
    EXPECT_EQ (linesSince (beforeBody),
               strings ({"WARNING: MIDI send failed in deferred takeover body",
                         "Launchpad takeover: body sent (1 msgs)"}));

    // the release fails
    const int beforeRelease = lines().size();
    EXPECT_NO_THROW (engine->release());
    const auto releaseLines = linesSince (beforeRelease);
    EXPECT_TRUE (releaseLines.contains ("WARNING: MIDI send failed during shutdown reset"));
    EXPECT_TRUE (releaseLines.contains ("Shutdown: Launchpad blanked and returned to Live mode"));
    EXPECT_LT (releaseLines.indexOf ("WARNING: MIDI send failed during shutdown reset"),
               releaseLines.indexOf ("Shutdown: Launchpad blanked and returned to Live mode"));
}

TEST_F (DeviceEngineTakeover, BodyIsDroppedWhenTheOutputWentAway)
{
    auto lp = addLaunchpad ("lp-1");
    startEngine();
    devices->setDefaultOutput ("lp-1");
    devices->setDefaultOutput ({});
    tick (2);
    EXPECT_EQ (countLines ("Launchpad takeover: body sent"), 0);
    EXPECT_EQ (countEqual (lp->messages(), blank), 0);
}
