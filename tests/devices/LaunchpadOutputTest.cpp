// What reaches the Launchpad, tick by tick, judged by the device model: its
// mode, its pads and the messages it took.
#include "devices/LaunchpadOutput.h"
#include "LaunchpadMessages.h"
#include "WindowFixture.h"
#include "grid/LaunchpadProtocol.h"

using namespace ledra;

namespace
{
using testmsg::countEqual;
using testmsg::onePad;

const juce::String audioFailure = juce::String::fromUTF8 ("ERROR: MIDI send failed in audio mode \xe2\x80\x94 device may have disconnected (queue depth: ");
const juce::String dawFailure = juce::String::fromUTF8 ("ERROR: MIDI send failed in MCU mode \xe2\x80\x94 device may have disconnected (queue depth: ");
} // namespace

class LaunchpadOutputTest : public DevicesFixture
{
protected:
    /** A Launchpad plugged in and chosen, in Programmer mode and dark. */
    std::shared_ptr<sim::Launchpad> chooseLaunchpad (const juce::String& identifier = "lp-1")
    {
        auto lp = addLaunchpad (identifier);
        devices->setDefaultOutput (identifier);
        presence->followDefaultOutput();
        lp->receive (programmerModeMessage (ledra::launchpadModel (0), true));
        return lp;
    }

    /** Fills the audio queue with n one-pad messages, each lighting pad 11 + i % 8 in red i. */
    bool queueAudio (int n)
    {
        std::vector<ledra::PendingMidiMessage> messages;

        for (int i = 0; i < n; ++i)
            messages.push_back (onePad (11 + i % 8, i));

        return output->sendAudio (messages);
    }

    void SetUp() override
    {
        DevicesFixture::SetUp();
        presence = std::make_unique<LaunchpadPresence> (*devices);
        output = std::make_unique<LaunchpadOutput> (*presence);
    }

    void TearDown() override
    {
        output.reset();
        presence.reset();
        DevicesFixture::TearDown();
    }

    const juce::MidiMessage blank = allPadsColourMessage (ledra::launchpadModel (0), 0, 0, 0);
    const juce::MidiMessage live = programmerModeMessage (ledra::launchpadModel (0), false);

    std::unique_ptr<LaunchpadPresence> presence;
    std::unique_ptr<LaunchpadOutput> output;
};

TEST_F (LaunchpadOutputTest, TakeoverSwitchesAtOnceAndBlanksOnTheSecondTick)
{
    auto lp = addLaunchpad ("lp-1");
    devices->setDefaultOutput ("lp-1");
    presence->followDefaultOutput();
    lp->receive (programmerModeMessage (ledra::launchpadModel (0), true));
    lp->receive (allPadsColourMessage (ledra::launchpadModel (0), 9, 9, 9)); // the last picture of an earlier run
    lp->receive (live);
    const int before = lp->sendCount.load();

    output->takeOver (ledra::launchpadModel (0), "Launchpad Mini MK3");
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
    EXPECT_EQ (lp->sendCount.load() - before, 1) << "the mode switch alone";
    EXPECT_TRUE (output->isTakingOver());

    EXPECT_TRUE (output->continueTakeover());
    EXPECT_EQ (lp->sendCount.load() - before, 1);
    EXPECT_TRUE (output->continueTakeover());
    EXPECT_EQ (lp->sendCount.load() - before, 2);
    EXPECT_EQ (countEqual ({lp->messages().back()}, blank), 1);
    EXPECT_TRUE (lp->allLedsDark());

    EXPECT_FALSE (output->continueTakeover()) << "the tick goes on";
    EXPECT_EQ (lines(), juce::StringArray ("Launchpad takeover: reset sent, body deferred (1 msgs) (Launchpad Mini MK3)", "Launchpad takeover: body sent (1 msgs)"));
}

TEST_F (LaunchpadOutputTest, ATakeoverUnderWayStartsOverAndBlanksOnce)
{
    auto lp = chooseLaunchpad();
    output->takeOver (ledra::launchpadModel (0), "Launchpad Mini MK3");
    EXPECT_TRUE (output->continueTakeover());
    output->takeOver (ledra::launchpadModel (0), "Launchpad Mini MK3");

    EXPECT_TRUE (output->continueTakeover());
    EXPECT_EQ (countEqual (lp->messages(), blank), 0) << "two ticks from the second takeover";
    EXPECT_TRUE (output->continueTakeover());
    EXPECT_FALSE (output->continueTakeover());
    EXPECT_EQ (countEqual (lp->messages(), blank), 1);
    EXPECT_EQ (countLines ("Launchpad takeover: body sent"), 1);
}

TEST_F (LaunchpadOutputTest, WithoutALaunchpadNothingIsSentOrCounted)
{
    auto other = addLaunchpad ("lp-other"); // plugged in, not chosen
    presence->followDefaultOutput();

    output->takeOver (ledra::launchpadModel (0), "Launchpad Mini MK3");
    EXPECT_FALSE (output->continueTakeover());
    EXPECT_TRUE (queueAudio (25));
    ledra::LedFrame picture;
    picture.setPad (7, 0, 0x1F);
    EXPECT_TRUE (output->sendDaw (picture));
    output->release();

    EXPECT_EQ (other->sendCount.load(), 0);
    const auto traffic = output->takeTraffic();
    EXPECT_EQ (traffic.audioSent + traffic.dawSent, 0);
    EXPECT_EQ (traffic.audioQueued + traffic.dawQueued, 0u) << "nothing waits for a device that is not there";
    EXPECT_TRUE (lines().isEmpty());
}

TEST_F (LaunchpadOutputTest, AtMostTwentyMessagesATickInTheOrderQueued)
{
    auto lp = chooseLaunchpad();
    const int before = lp->sendCount.load();

    std::vector<ledra::PendingMidiMessage> messages;
    messages.reserve (32);

    for (int i = 0; i < 25; ++i)
        messages.push_back (onePad (11 + i % 8, i));

    const auto capacity = messages.capacity();
    EXPECT_TRUE (output->sendAudio (messages));
    EXPECT_TRUE (messages.empty());
    EXPECT_EQ (messages.capacity(), capacity) << "the outbox's partner keeps its storage";
    EXPECT_EQ (lp->sendCount.load() - before, 20);

    auto traffic = output->takeTraffic();
    EXPECT_EQ (traffic.audioSent, 20);
    EXPECT_EQ (traffic.audioQueued, 5u);

    EXPECT_TRUE (output->sendAudio (messages)); // the next tick, nothing new
    EXPECT_EQ (lp->sendCount.load() - before, 25);
    EXPECT_EQ (lp->led (11).red, 24) << "the last one sent wins";
    EXPECT_EQ (lp->led (18).red, 23);

    traffic = output->takeTraffic();
    EXPECT_EQ (traffic.audioSent, 5);
    EXPECT_EQ (traffic.audioQueued, 0u);
    EXPECT_EQ (output->takeTraffic().audioSent, 0) << "counted once";
}

TEST_F (LaunchpadOutputTest, DawPictureChangesAreQueuedAndSent)
{
    auto lp = chooseLaunchpad();
    ledra::LedFrame picture;
    picture.rateLimited = false;
    picture.invalidate();
    picture.setPad (7, 0, 0x7F); // bottom left, green at full brightness

    EXPECT_TRUE (output->sendDaw (picture));
    EXPECT_EQ (lp->litPadCount(), 1) << lp->describeGrid();
    EXPECT_FALSE (lp->pad (7, 0).isDark());

    // Unchanged, nothing more goes out.
    const int sends = lp->sendCount.load();
    EXPECT_TRUE (output->sendDaw (picture));
    EXPECT_EQ (lp->sendCount.load(), sends);
    EXPECT_GT (output->takeTraffic().dawSent, 0);
}

// A throwing driver is an explicit test choice: no platform throws on send.
TEST_F (LaunchpadOutputTest, AFailedSendDropsTheQueueAndSaysHowDeepItWas)
{
    struct Case
    {
        const char* path;
        const juce::String& line;
    };

    for (const auto& c : {Case {"audio", audioFailure}, Case {"daw", dawFailure}})
    {
        SCOPED_TRACE (c.path);
        auto lp = chooseLaunchpad (juce::String ("lp-") + c.path);
        const bool audio = juce::String (c.path) == "audio";
        lp->throwOnSend = true;
        const int start = lines().size();

        if (audio)
        {
            EXPECT_FALSE (queueAudio (7));
        }
        else
        {
            ledra::LedFrame picture;
            picture.rateLimited = false;
            picture.invalidate(); // all 64 pads to send: one message
            EXPECT_FALSE (output->sendDaw (picture));
        }

        EXPECT_EQ (linesSince (start), juce::StringArray (c.line + (audio ? "7)" : "1)")));
        const auto traffic = output->takeTraffic();
        EXPECT_EQ (traffic.audioSent + traffic.dawSent, 0) << "nothing counts as sent";
        EXPECT_EQ (traffic.audioQueued + traffic.dawQueued, 0u) << "the queue is dropped";

        // The driver works again: what comes next goes out.
        lp->throwOnSend = false;
        const int sends = lp->sendCount.load();
        EXPECT_TRUE (queueAudio (1));
        EXPECT_EQ (lp->sendCount.load(), sends + 1);
        output->takeTraffic();
    }
}

TEST_F (LaunchpadOutputTest, ALaunchpadThatWentAwayGetsNothingThatWaited)
{
    auto lp = chooseLaunchpad();
    output->takeOver (ledra::launchpadModel (0), "Launchpad Mini MK3");
    EXPECT_TRUE (queueAudio (25)); // takeover pending: the tick sends what it allows anyway
    output->dropPending();

    EXPECT_FALSE (output->isTakingOver());
    EXPECT_FALSE (output->continueTakeover());
    EXPECT_EQ (countEqual (lp->messages(), blank), 0);
    EXPECT_EQ (output->takeTraffic().audioQueued, 0u);
}

TEST_F (LaunchpadOutputTest, ReleaseBlanksThenGivesLiveModeBackOnceAndThenNothingMoreIsSent)
{
    auto lp = chooseLaunchpad();
    lp->receive (allPadsColourMessage (ledra::launchpadModel (0), 1, 1, 1));
    ASSERT_FALSE (lp->allLedsDark());

    output->release();
    output->release();
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::live);

    const auto messages = lp->messages();
    EXPECT_EQ (countEqual (messages, live), 1);
    ASSERT_GE (messages.size(), 2u);
    EXPECT_EQ (countEqual ({messages[messages.size() - 2]}, blank), 1) << "blanked before Live mode";
    EXPECT_EQ (countLines ("Shutdown: Launchpad blanked and returned to Live mode"), 1);

    const int sends = lp->sendCount.load();
    output->takeOver (ledra::launchpadModel (0), "Launchpad Mini MK3");
    queueAudio (3);
    EXPECT_EQ (lp->sendCount.load(), sends) << "a device given back is left alone";
}

TEST_F (LaunchpadOutputTest, DarkPictureSentAtOnceWhenTheSourceChanges)
{
    auto lp = chooseLaunchpad();
    ledra::LedFrame picture;
    picture.rateLimited = false;
    picture.invalidate();
    picture.setPad (0, 0, 0x1F);
    output->sendDaw (picture);
    ASSERT_EQ (lp->litPadCount(), 1);

    picture.clear();
    output->sendChangesNow (picture);
    EXPECT_EQ (lp->litPadCount(), 0);

    picture.setPad (0, 0, 0x1F);
    output->sendDaw (picture);
    lp->throwOnSend = true;
    picture.clear();
    EXPECT_NO_THROW (output->sendChangesNow (picture));
    EXPECT_EQ (countLines ("ERROR: MIDI send failed during mode switch"), 1);
}

// Throwing drivers are explicit test choices: no platform throws on send.
TEST_F (LaunchpadOutputTest, ThrowingDriverGivesTheWarningsAndNothingEscapes)
{
    auto lp = chooseLaunchpad();

    // The mode switch fails: no blanking is kept for later.
    lp->throwOnSend = true;
    EXPECT_NO_THROW (output->takeOver (ledra::launchpadModel (0), "Launchpad Mini MK3"));
    EXPECT_FALSE (output->isTakingOver());
    EXPECT_EQ (lines(), juce::StringArray ("WARNING: reset send failed during takeover"));

    // The blanking fails: said, and the body still counts as sent.
    lp->throwOnSend = false;
    output->takeOver (ledra::launchpadModel (0), "Launchpad Mini MK3");
    lp->throwOnSend = true;
    const int beforeBody = lines().size();
    EXPECT_NO_THROW (output->continueTakeover());
    EXPECT_NO_THROW (output->continueTakeover());
    EXPECT_EQ (linesSince (beforeBody), juce::StringArray ("WARNING: MIDI send failed in deferred takeover body", "Launchpad takeover: body sent (1 msgs)"));

    // The release fails: said, then the release line.
    const int beforeRelease = lines().size();
    EXPECT_NO_THROW (output->release());
    EXPECT_EQ (linesSince (beforeRelease), juce::StringArray ("WARNING: MIDI send failed during shutdown reset", "Shutdown: Launchpad blanked and returned to Live mode"));
}
