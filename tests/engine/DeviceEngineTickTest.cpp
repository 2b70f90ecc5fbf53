#include "EngineFixture.h"
#include "LaunchpadMessages.h"
#include "grid/LaunchpadProtocol.h"

using namespace ledra;

namespace
{
using testmsg::onePad;

const juce::String portName = "LoopBe Internal MIDI";

const juce::String toDaw = juce::String::fromUTF8 ("MODE SWITCH \xe2\x86\x92 DAW");
const juce::String toAudio = juce::String::fromUTF8 ("MODE SWITCH \xe2\x86\x92 Audio");
} // namespace

class DeviceEngineTick : public EngineFixture
{
protected:
    /** The port chosen and the DAW path switched on, listening after one tick. */
    sim::MidiWorld::VirtualPort openDawPort()
    {
        auto port = world.addVirtualPort (portName);
        choosePort (portName);
        setMode (ledra::dawMode);
        tick();
        return port;
    }

    /** Frames waiting in the processor's outbox, as the audio thread leaves them. */
    void queueAudioFrames (int count)
    {
        for (int i = 0; i < count; ++i)
            meter.outbox.push_back (onePad (11 + i % 8, 5, 5, 5));
    }
};

TEST_F (DeviceEngineTick, IdleWritesNoRateLinesButStillTrimsTheLog)
{
    startEngine();
    tick (DeviceEngine::ratePeriodTicks);
    EXPECT_EQ (countLines ("RATE in="), 0);

    // A log over the cap is trimmed once every 7200 ticks.
    {
        juce::FileOutputStream out (getLogFile());
        const auto filler = juce::String::repeatedString ("x", 99) + "\n";

        for (int i = 0; i < 6000; ++i)
            out << filler;
    }

    ASSERT_GT (getLogFile().getSize(), 524288);
    tick (7200 - 120 - 1);
    EXPECT_GT (getLogFile().getSize(), 524288);
    tick();
    EXPECT_LE (getLogFile().getSize(), 524288);
}

TEST_F (DeviceEngineTick, RateLinesCountWhatCameInAndWentOutInEachPeriod)
{
    auto lp = startWithLaunchpad();
    auto port = world.addVirtualPort (portName);
    choosePort (portName);

    // Five messages from the DAW, seven frames of audio: one period's worth.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (port.input->send ({0xB0, 0x7F, i}));

    queueAudioFrames (7);
    tick (DeviceEngine::ratePeriodTicks);
    EXPECT_EQ (rateLines(), juce::StringArray ("RATE in=5 audio=7 mcu=0 mcu_queue=0 audio_queue=0"));

    // The next period starts from nothing: inbound traffic alone still gives a line.
    ASSERT_TRUE (port.input->send ({0xB0, 0x7F, 0x00}));
    tick (DeviceEngine::ratePeriodTicks);
    ASSERT_EQ (rateLines().size(), 2);
    EXPECT_EQ (rateLines()[1], "RATE in=1 audio=0 mcu=0 mcu_queue=0 audio_queue=0");
}

TEST_F (DeviceEngineTick, StartingInDawModeSwitchesOnTheFirstTickAfterTheTakeover)
{
    addLaunchpad ("lp-1");
    rememberDefaultOutput ("lp-1");
    startEngine();
    setMode (ledra::dawMode);

    tick (2);
    EXPECT_EQ (countLines (toDaw), 0);
    EXPECT_FALSE (meter.dawActive);
    tick();
    EXPECT_EQ (countLines (toDaw), 1);
    EXPECT_TRUE (meter.dawActive);
    tick (10);
    EXPECT_EQ (countLines (toDaw), 1);
}

TEST_F (DeviceEngineTick, StartingInAudioModeWritesNothing)
{
    startEngine();
    tick (10);
    EXPECT_EQ (countLines ("MODE SWITCH"), 0);
    EXPECT_FALSE (meter.dawActive);
}

TEST_F (DeviceEngineTick, EmptyPortNameMakesNoOpenAttempt)
{
    startEngine();
    setMode (ledra::dawMode);
    const int start = lines().size();
    tick (20);
    EXPECT_EQ (linesSince (start), juce::StringArray (toDaw));
    EXPECT_TRUE (meter.dawActive); // owned by the DAW path though no port is open
}

// The retry waits for the device lists to change instead of trying (and
// listing every device, and logging) on every tick.
TEST_F (DeviceEngineTick, StoredPortThatCannotOpenIsRetriedWhenTheDevicesChange)
{
    rememberPortName ("Nowhere");
    startEngine();
    setMode (ledra::dawMode);
    tick();
    EXPECT_EQ (countLines ("MCU port closed: (none)"), 1);
    tickThroughListCheck();
    tickThroughListCheck();
    EXPECT_EQ (countLines ("MCU port closed: (none)"), 1) << "nothing changed, nothing retried";
    EXPECT_FALSE (meter.dawActive);

    // Once the port appears it is opened at the next check, and then no longer retried.
    auto port = world.addVirtualPort ("Nowhere");
    tickThroughListCheck();
    EXPECT_TRUE (port.input->isListening());
    EXPECT_EQ (countLines ("MCU input opened: Nowhere"), 1);
    EXPECT_TRUE (meter.dawActive);
    world.addInput ("Another", "another");
    tickThroughListCheck();
    EXPECT_EQ (countLines ("MCU input opened: Nowhere"), 1);
}

TEST_F (DeviceEngineTick, SwitchingToAudioWithoutALaunchpad)
{
    startEngine();
    auto port = openDawPort();
    ASSERT_TRUE (port.input->isListening());

    meter.fullFrameRequested = false;
    setMode (ledra::audioMode);
    const int start = lines().size();
    tick();
    EXPECT_EQ (linesSince (start), juce::StringArray (toAudio, "MCU port closed: " + portName));
    EXPECT_FALSE (engineHears (*port.input));
    EXPECT_FALSE (meter.dawActive);
    EXPECT_TRUE (meter.fullFrameRequested);
}

TEST_F (DeviceEngineTick, SwitchingToAudioDarkensWhatTheDawPathLit)
{
    const auto launchpad = startWithLaunchpad();
    auto port = openDawPort();
    port.input->send ({0xD0, 0x0D}); // strip 0 full
    port.input->send ({0xD0, 0x76}); // strip 7 level 6
    tick();
    EXPECT_EQ (launchpad->litPadCount(), 8 + 5);

    setMode (ledra::audioMode);
    tick();
    EXPECT_EQ (launchpad->litPadCount(), 0) << launchpad->describeGrid();
}

// Throwing drivers are explicit test choices: no platform throws on send.
TEST_F (DeviceEngineTick, FailedDarkOutIsLoggedAndTheSwitchCompletes)
{
    auto launchpad = startWithLaunchpad();
    auto port = openDawPort();
    port.input->send ({0xD0, 0x0D});
    tick();

    launchpad->throwOnSend = true;
    setMode (ledra::audioMode);
    EXPECT_NO_THROW (tick());
    EXPECT_EQ (countLines ("ERROR: MIDI send failed during mode switch"), 1);
    EXPECT_FALSE (engineHears (*port.input));
    EXPECT_EQ (countLines (toAudio), 1);
}

TEST_F (DeviceEngineTick, DawTickShowsThePreviewUprightAndTheLaunchpadTurned)
{
    const auto launchpad = startWithLaunchpad();
    auto port = openDawPort();
    setChoice (ledra::ParameterIds::orientation, ledra::topToBottom);
    ASSERT_TRUE (port.input->send ({0xD0, 0x2D})); // strip 2 full
    tick();

    const auto& preview = engine->dawPicture();

    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (preview[(size_t) (k * 8 + 2)], ledra::meterRowColours[(size_t) k]) << k;

    EXPECT_EQ (preview[7 * 8 + 3], 0);

    // Turned upside down, strip 2 is the sixth column from the left, its top
    // (red) pad at the bottom row.
    EXPECT_EQ (launchpad->litPadsInColumn (5), 8) << launchpad->describeGrid();
    EXPECT_EQ (launchpad->litPadCount(), 8);
    EXPECT_GT (launchpad->pad (7, 5).red, 0);
    EXPECT_EQ (launchpad->pad (7, 5).green, 0);
}

TEST_F (DeviceEngineTick, FailedDawSendIsLoggedAndRepaintedWhenSendingWorksAgain)
{
    const auto launchpad = startWithLaunchpad();
    auto port = openDawPort();

    port.input->send ({0xD0, 0x0D});
    tick();
    EXPECT_EQ (launchpad->litPadsInColumn (0), 8);

    launchpad->throwOnSend = true;
    port.input->send ({0xD0, 0x05}); // strip 0 falls to 5 while the driver fails
    port.input->send ({0xD0, 0x19}); // strip 1 at 9
    nowMs = nowMs + 200.0;
    const int start = lines().size();
    EXPECT_NO_THROW (tick());
    const auto logged = linesSince (start);
    ASSERT_EQ (logged.size(), 1);
    EXPECT_TRUE (logged[0].startsWith (juce::String::fromUTF8 ("ERROR: MIDI send failed in MCU mode \xe2\x80\x94 device may have disconnected (queue depth: ")));

    // The driver works again: the current picture is sent whole.
    launchpad->throwOnSend = false;
    launchpad->receive (allPadsColourMessage (ledra::launchpadModel (0), 0, 0, 0));
    tick();
    EXPECT_EQ (launchpad->litPadsInColumn (0), 5) << launchpad->describeGrid();
    EXPECT_EQ (launchpad->litPadsInColumn (1), 6);
}
