// Real devices come and go: a Launchpad unplugged and replugged (on Linux
// under a new identifier, on Windows under the same), a computer that sleeps,
// a DAW that takes its port away, and the choices that must outlive a restart.
#include "WindowFixture.h"
#include "devices/LaunchpadPresence.h"

#include <tuple>

using namespace ledra;

namespace
{
const juce::String launchpadName = juce::String::fromUTF8 ("Launchpad Mini MK3 \xe2\x80\x94 B\xc3\xbchne");
const juce::String portName = "loopMIDI Port";

/** One second of window ticks at their 8 ms interval. */
constexpr int oneSecondOfTicks = 125;
} // namespace

/** A window driving a Launchpad from one of the two sources. */
class AppWindowRecovery : public WindowFixture
{
protected:
    explicit AppWindowRecovery (sim::Os os = sim::Os::linux, int modeToUse = ledra::audioMode)
        : WindowFixture (os),
          mode (modeToUse) {}

    bool daw() const { return mode == ledra::dawMode; }

    /** The Launchpad remembered from the last run, the source running. */
    void startDriving()
    {
        launchpad = addLaunchpad ("lp-1", launchpadName);
        port = world.addVirtualPort (portName);
        rememberDefaultOutput ("lp-1");
        rememberPortName (portName);

        startWindow();
        processor().setRateAndBufferSizeDetails (48000.0, 512);
        processor().prepareToPlay (48000.0, 512);
        setMode (mode);
        ASSERT_TRUE (runUntilPicture (*launchpad)) << launchpad->describeGrid();
    }

    /** One tick of time: the DAW refreshes its meters every 96 ms, as hosts
        do; in Audio mode one block of audio arrives. */
    void step()
    {
        nowMs = nowMs + AppWindow::timerIntervalMs;

        if (daw())
        {
            if (stepCount++ % 12 == 0)
            {
                port.input->send ({0xD0, 0x0B}); // strip 0 at level 11
                port.input->send ({0xD0, 0x26}); // strip 2 at level 6
            }
        }
        else
        {
            juce::AudioBuffer<float> buffer (2, 512);

            for (int i = 0; i < 512; ++i)
            {
                buffer.setSample (0, i, (i % 2) == 0 ? 1.0f : -1.0f);       // full scale
                buffer.setSample (1, i, (i % 2) == 0 ? 0.2512f : -0.2512f); // -12 dB
            }

            juce::MidiBuffer midi;
            processor().processBlock (buffer, midi);
        }

        tick();
    }

    void steps (int count)
    {
        for (int i = 0; i < count; ++i)
            step();
    }

    /** The picture the source shows, from the meter rules: level 11 lights
        the seven bottom pads and 6 the five bottom; at the default range
        full scale lights six pads and -12 dB three (Center style). */
    bool showsPicture (const sim::Launchpad& lp) const
    {
        if (lp.mode() != sim::Launchpad::Mode::programmer)
            return false;

        if (daw())
            return lp.litPadsInColumn (0) == 7 && lp.litPadsInColumn (2) == 5 && lp.litPadCount() == 12;

        return lp.litPadsInColumn (3) == 6 && lp.litPadsInColumn (4) == 3 && lp.litPadCount() == 9;
    }

    /** Steps until the Launchpad shows the picture; false after a second. */
    bool runUntilPicture (const sim::Launchpad& lp, int* ticksTaken = nullptr)
    {
        for (int t = 1; t <= oneSecondOfTicks; ++t)
        {
            step();

            if (showsPicture (lp))
            {
                if (ticksTaken != nullptr)
                    *ticksTaken = t;

                return true;
            }
        }

        return false;
    }

    /** Nothing reaches the device's dead port, and nothing counts as sent
        in the rate lines. */
    void expectNothingSentFor (int ticks)
    {
        const int dropped = launchpad->droppedCount.load();
        const int ratesBefore = rateLines().size();
        steps (ticks);
        EXPECT_EQ (launchpad->droppedCount.load(), dropped) << "sent into a device that is gone";

        // The first rate period may count what went out before the loss.
        const auto rates = rateLines();

        for (int i = ratesBefore + 1; i < rates.size(); ++i)
            EXPECT_TRUE (rates[i].contains (" audio=0 mcu=0 ")) << rates[i];
    }

    const int mode;
    int stepCount = 0;
    std::shared_ptr<sim::Launchpad> launchpad;
    sim::MidiWorld::VirtualPort port;
};

//==============================================================================
/** Every case on both platforms and with both sources. */
class AppWindowRecoveryEverywhere : public AppWindowRecovery,
                                    public ::testing::WithParamInterface<std::tuple<sim::Os, int>>
{
protected:
    AppWindowRecoveryEverywhere()
        : AppWindowRecovery (std::get<0> (GetParam()), std::get<1> (GetParam())) {}
};

INSTANTIATE_TEST_SUITE_P (PlatformsAndModes,
                          AppWindowRecoveryEverywhere,
                          ::testing::Combine (::testing::Values (sim::Os::linux, sim::Os::windows),
                                              ::testing::Values ((int) ledra::audioMode, (int) ledra::dawMode)),
                          [] (const auto& param) {
                              return std::string (std::get<0> (param.param) == sim::Os::linux ? "Linux" : "Windows") + (std::get<1> (param.param) == ledra::dawMode ? "Daw" : "Audio");
                          });

TEST_P (AppWindowRecoveryEverywhere, ReplugBringsThePictureBackWithinASecond)
{
    startDriving();

    world.unplug ("lp-1");
    tickThroughListCheck();
    EXPECT_EQ (countLines ("Launchpad lost: " + launchpadName), 1);
    EXPECT_EQ (controls().launchpad().getState(), LaunchpadPresence::State::lost);
    expectNothingSentFor (2 * DeviceEngine::ratePeriodTicks);

    const auto identifier = world.replug ("lp-1");
    ASSERT_EQ (launchpad->mode(), sim::Launchpad::Mode::live);
    int ticks = 0;
    EXPECT_TRUE (runUntilPicture (*launchpad, &ticks)) << launchpad->describeGrid();
    EXPECT_LE (ticks, oneSecondOfTicks);
    EXPECT_EQ (countLines ("Launchpad back: " + launchpadName + " (id: " + identifier + ")"), 1);
    EXPECT_EQ (devices->getDefaultOutputIdentifier(), identifier);
    EXPECT_EQ (countLines ("Launchpad lost: "), 1);
}

TEST_P (AppWindowRecoveryEverywhere, EverythingVanishesAndReturnsTogetherOverASleep)
{
    startDriving();

    world.sleep();
    tickThroughListCheck();
    EXPECT_EQ (countLines ("Launchpad lost: " + launchpadName), 1);

    if (daw())
    {
        EXPECT_EQ (countLines ("MCU port closed: " + portName), 1) << "the DAW's port went away too";
    }

    world.wake();
    EXPECT_TRUE (runUntilPicture (*launchpad)) << launchpad->describeGrid();
    EXPECT_EQ (countLines ("Launchpad back: " + launchpadName), 1);

    if (daw())
    {
        EXPECT_TRUE (windowHears (*port.input));
    }
}

TEST_P (AppWindowRecoveryEverywhere, ASleepTheListsNeverShowedIsNoticedByThePause)
{
    startDriving();

    // Asleep and awake again before the next check: on Windows the lists
    // look the same, but every port the program had open is dead. The
    // program's clock stood still meanwhile; only the platform's count of
    // time suspended tells.
    world.sleep();
    world.wake (60000.0);
    EXPECT_TRUE (runUntilPicture (*launchpad)) << launchpad->describeGrid();
    EXPECT_EQ (countLines ("Launchpad back: " + launchpadName), 1);

    if (daw())
    {
        EXPECT_TRUE (windowHears (*port.input));
    }
}

TEST_P (AppWindowRecoveryEverywhere, AStalledWindowIsNotASleep)
{
    startDriving();
    const int modeSwitches = launchpad->modeSwitchCount();
    const int portCloses = countLines ("MCU port closed: ");

    // A machine so busy that the window missed its ticks for six seconds,
    // awake all along: the devices are as they were, nothing is re-taken.
    nowMs = nowMs + 6000.0;
    steps (3 * DeviceWatch::checkPeriodTicks);

    EXPECT_EQ (launchpad->modeSwitchCount(), modeSwitches);
    EXPECT_EQ (countLines ("Launchpad lost: "), 0);
    EXPECT_EQ (countLines ("Launchpad back: "), 0);
    EXPECT_EQ (countLines ("MCU port closed: "), portCloses);
    EXPECT_TRUE (launchpad->showsOurPicture()) << launchpad->describeGrid();

    if (daw())
    {
        EXPECT_TRUE (windowHears (*port.input));
    }
}

TEST_P (AppWindowRecoveryEverywhere, ANewlyChosenLaunchpadGetsTheSteadyPicture)
{
    startDriving();
    auto second = addLaunchpad ("lp-2", "Second Launchpad");
    steps (20); // steady: nothing changes, nothing is sent

    devices->setDefaultOutput ("lp-2");
    EXPECT_TRUE (runUntilPicture (*second)) << second->describeGrid();
}

//==============================================================================
TEST_F (AppWindowRecovery, ChoicesAndTheLaunchpadComeBackAfterARestart)
{
    auto lp = addLaunchpad ("lp-1", launchpadName);
    startWindow();
    devices->setDefaultOutput ("lp-1");

    struct Choice
    {
        const char* id;
        float value;
    };
    const Choice choices[] = {{ledra::ParameterIds::mode, 1.0f},
                              {ledra::ParameterIds::meterStyle, 4.0f},
                              {ledra::ParameterIds::monoSum, 1.0f},
                              {ledra::ParameterIds::orientation, 2.0f},
                              {ledra::ParameterIds::boostDb, 12.5f},
                              {ledra::ParameterIds::sensitivity, 150.0f}};

    for (const auto& c : choices)
        setParameter (c.id, c.value);

    restartProgram();

    for (const auto& c : choices)
        EXPECT_EQ (processor().parameterState().getRawParameterValue (c.id)->load(), c.value) << c.id;

    EXPECT_EQ (countLines (juce::String::fromUTF8 ("Startup: remembered Launchpad found \xe2\x86\x92 takeover (id: lp-1)")), 1);
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
    tick (3);
    EXPECT_EQ (countLines (juce::String::fromUTF8 ("MODE SWITCH \xe2\x86\x92 DAW")), 1);
}

TEST_F (AppWindowRecovery, ChoicesAreStoredSoonAfterTheyChange)
{
    startWindow();
    setParameter (ledra::ParameterIds::meterStyle, 3.0f);
    tick (DeviceEngine::ratePeriodTicks);

    // A crash once the settings file has been written loses nothing: the next run reads the style.
    const auto storedStyle = [] {
        juce::PropertiesFile stored (settingsFileOptions (".settings"));
        juce::MemoryBlock state;

        if (! state.fromBase64Encoding (stored.getValue ("filterState")))
            return -1;

        ledra::AppProcessor fresh;
        fresh.setStateInformation (state.getData(), (int) state.getSize());
        return fresh.intParameter (ledra::ParameterIds::meterStyle);
    };

    EXPECT_TRUE (testenv::runUntil ([&] { return storedStyle() == 3; }, 10000));
}

TEST_F (AppWindowRecovery, ALaunchpadReplugedBetweenRunsIsFoundByItsName)
{
    auto lp = addLaunchpad ("lp-1", launchpadName);
    startWindow();
    devices->setDefaultOutput ("lp-1");
    window.reset();

    world.unplug ("lp-1");
    const auto identifier = world.replug ("lp-1");
    ASSERT_NE (identifier, "lp-1");

    restartProgram();
    EXPECT_EQ (devices->getDefaultOutputIdentifier(), identifier);
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
    EXPECT_EQ (storedSetup() != nullptr ? storedSetup()->getStringAttribute ("defaultMidiOutput") : juce::String(), launchpadName);
}

TEST_F (AppWindowRecovery, AnotherDeviceUnderTheRememberedIdentifierIsNotTakenOver)
{
    auto lp = addLaunchpad ("lp-1", launchpadName);
    rememberDefaultOutput ("lp-1");
    world.unplug ("lp-1");

    // The old number went to a synthesizer; a device whose name differs
    // only in one letter is not the Launchpad either.
    auto synth = std::make_shared<sim::RecordingOutput>();
    world.addOutput ("Synth", "lp-1", synth);
    auto lookalike = std::make_shared<sim::RecordingOutput>();
    world.addOutput (juce::String::fromUTF8 ("Launchpad Mini MK3 \xe2\x80\x94 Buhne"), "other", lookalike);

    startWindow();
    steps (3 * DeviceWatch::checkPeriodTicks);
    EXPECT_TRUE (synth->messages().empty());
    EXPECT_TRUE (lookalike->messages().empty());
    EXPECT_EQ (countLines ("Startup: remembered Launchpad not found, waiting for it: " + launchpadName), 1);

    world.replug ("lp-1", "lp-7");
    EXPECT_TRUE (runUntilPicture (*lp)) << lp->describeGrid();
    EXPECT_EQ (countLines ("Launchpad back: " + launchpadName + " (id: lp-7)"), 1);
}

TEST_F (AppWindowRecovery, TheChoiceOutlivesARunWithoutTheLaunchpad)
{
    auto lp = addLaunchpad ("lp-1", launchpadName);
    rememberDefaultOutput ("lp-1");
    world.unplug ("lp-1");

    startWindow();
    tick (5);
    window.reset();

    const auto stored = storedSetup();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("defaultMidiOutput"), launchpadName);
    EXPECT_EQ (stored->getStringAttribute ("defaultMidiOutputDevice"), "lp-1");

    world.replug ("lp-1");
    restartProgram();
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
}

TEST_F (AppWindowRecovery, ThePortTheDawTakesAwayIsClosedAndReopenedWhenItComesBack)
{
    rememberPortName (portName);
    startWindow();
    port = world.addVirtualPort (portName);
    setMode (ledra::dawMode);
    tick();
    ASSERT_TRUE (windowHears (*port.input));

    world.unplugNamed (portName);
    tickThroughListCheck();
    EXPECT_EQ (countLines ("MCU port closed: " + portName), 1);
    EXPECT_FALSE (controls().mcuPort().isOpen());

    world.replugNamed (portName);
    tickThroughListCheck();
    EXPECT_EQ (countLines ("MCU input opened: " + portName), 2);
    EXPECT_TRUE (windowHears (*port.input));
}

TEST_F (AppWindowRecovery, ThreadedFastPortSwitchesAndModeFlipsKeepTheMetersFlowing)
{
    rememberPortName (portName);
    startWindow();
    auto other = world.addVirtualPort ("Other port");
    port = world.addVirtualPort (portName);
    setMode (ledra::dawMode);
    tick();

    // Port switches as the chooser makes them, each followed at once by the next.
    for (const auto& name : {juce::String ("Other port"), portName, juce::String ("Other port"), portName})
        choosePort (name);

    EXPECT_TRUE (windowHears (*port.input)) << "the port opened last hears the DAW";
    EXPECT_FALSE (windowHears (*other.input));

    // Audio, DAW, Audio, DAW on four ticks in a row.
    for (int flip = 0; flip < 4; ++flip)
    {
        setMode (flip % 2 == 0 ? ledra::audioMode : ledra::dawMode);
        tick();
    }

    EXPECT_TRUE (windowHears (*port.input));
    EXPECT_FALSE (windowHears (*other.input));
}

TEST_F (AppWindowRecovery, AFloodOfListChangesCostsNoMoreThanTheCheckRate)
{
    startWindow();
    const int before = world.listingCount();
    const int checks = 10;

    // A hub with many devices settling: the lists change on every tick.
    for (int t = 0; t < checks * DeviceWatch::checkPeriodTicks; ++t)
    {
        const auto id = "hub-" + juce::String (t);
        world.addOutput ("Hub device " + juce::String (t), id, std::make_shared<sim::RecordingOutput>());
        tick();
    }

    // Each check lists the outputs and the inputs once.
    EXPECT_LE (world.listingCount() - before, 2 * checks);
}
