// The device watch on the simulated platform, with its time passed in: the
// lists checked a few times a second, the Launchpad followed through unplug
// and replug, and a sleep told from a stall by the time suspended.
#include "devices/DeviceWatch.h"
#include "WindowFixture.h"
#include "grid/LaunchpadProtocol.h"

#include <algorithm>

using namespace ledra;

namespace
{
const juce::String launchpadName = "Launchpad Mini MK3 LPMiniMK3 MIDI Out";
constexpr double tickMs = 8.0;
} // namespace

class DeviceWatchTest : public DevicesFixture
{
protected:
    explicit DeviceWatchTest (sim::Os os = sim::Os::linux)
        : DevicesFixture (os) {}

    void SetUp() override
    {
        DevicesFixture::SetUp();
        makeWatch();
    }

    /** A new watch, as a new run of the program has, and what it told counted from nothing. */
    void makeWatch()
    {
        watch = std::make_unique<DeviceWatch> (*devices);
        watch->onLaunchpadLost = [this] { ++lost; };
        watch->onLaunchpadBack = [this] (MidiOutputPort& output) { back.add (output.getDeviceInfo().identifier); };
        watch->onChecked = [this] (bool afterSleep) { checks.push_back (afterSleep); };
        lost = 0;
        back.clear();
        checks.clear();
    }

    void TearDown() override
    {
        watch.reset();
        DevicesFixture::TearDown();
    }

    /** The Launchpad plugged in and chosen, as the window has it after start. */
    std::shared_ptr<sim::Launchpad> chooseLaunchpad()
    {
        auto lp = addLaunchpad ("lp-1", launchpadName);
        devices->setDefaultOutput ("lp-1");
        watch->launchpad.followDefaultOutput();
        return lp;
    }

    /** Ticks on, 8 ms apart, with the platform's time suspended. */
    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            nowMs += tickMs;
            watch->tick (nowMs, suspendedMs < 0.0 ? suspendedMs : world.suspendedMs() + suspendedMs);
        }
    }

    void tickThroughCheck() { tick (DeviceWatch::checkPeriodTicks); }

    std::unique_ptr<DeviceWatch> watch;
    double nowMs = 100000.0;
    double suspendedMs = 0.0; // added to the platform's count; below zero: the platform cannot tell
    int lost = 0;
    juce::StringArray back;
    std::vector<bool> checks;
};

// Listing is not free (on Linux each listing is a sequencer client others
// see come and go): about four times a second, each listing both lists once.
TEST_F (DeviceWatchTest, TheListsAreCheckedAboutFourTimesASecond)
{
    const int before = world.listingCount();
    tick();
    EXPECT_EQ (world.listingCount(), before) << "not on every tick";

    const int ticksPerSecond = (int) (1000.0 / tickMs);
    tick (ticksPerSecond - 1);
    EXPECT_GE (checks.size(), 3u);
    EXPECT_LE (checks.size(), 5u);
    EXPECT_EQ (world.listingCount() - before, 2 * (int) checks.size()) << "outputs and inputs, once each";
    EXPECT_EQ (std::count (checks.begin(), checks.end(), true), 0) << "no sleep";
}

TEST_F (DeviceWatchTest, AnUnpluggedLaunchpadIsLostOnceAndTakenBackUnderItsNewIdentifier)
{
    chooseLaunchpad();
    tickThroughCheck();

    world.unplug ("lp-1");
    tickThroughCheck();
    EXPECT_EQ (lost, 1);
    EXPECT_EQ (watch->launchpad.getState(), LaunchpadPresence::State::lost);
    EXPECT_EQ (lines(), juce::StringArray ("Launchpad lost: " + launchpadName));

    tickThroughCheck();
    EXPECT_EQ (lost, 1) << "said once";
    EXPECT_TRUE (back.isEmpty());

    const auto identifier = world.replug ("lp-1");
    tickThroughCheck();
    EXPECT_EQ (back, juce::StringArray (identifier));
    EXPECT_EQ (devices->getDefaultOutputIdentifier(), identifier);
    EXPECT_EQ (watch->launchpad.getState(), LaunchpadPresence::State::present);
    EXPECT_EQ (lines()[1], "Launchpad back: " + launchpadName + " (id: " + identifier + ")");
}

TEST_F (DeviceWatchTest, GoneAndBackBetweenTwoChecksIsNoticed)
{
    chooseLaunchpad();
    tickThroughCheck();

    // Away and back within a quarter of a second, under a new identifier.
    world.unplug ("lp-1");
    const auto identifier = world.replug ("lp-1");
    tickThroughCheck();
    EXPECT_EQ (lost, 1);
    EXPECT_EQ (back, juce::StringArray (identifier));
}

TEST_F (DeviceWatchTest, ASleepIsToldByTheTimeSuspendedAndAStallIsNot)
{
    struct Case
    {
        const char* what;
        double gapMs;       // between two ticks on the program's clock
        double suspendedMs; // added to the time suspended meanwhile; below zero: cannot tell
        bool sleep;
    };

    for (const auto& c : {Case {"a sleep the platform counted", 8.0, 60000.0, true},
                          Case {"a blink of suspend", 8.0, 100.0, false},
                          Case {"a stall of six seconds, awake", 6000.0, 0.0, false},
                          Case {"no count of suspend, a gap of six seconds", 6000.0, -1.0, true},
                          Case {"no count of suspend, a gap of four seconds", 4000.0, -1.0, false}})
    {
        SCOPED_TRACE (c.what);
        makeWatch();
        const bool known = c.suspendedMs >= 0.0;
        suspendedMs = known ? 0.0 : -1.0;
        tick (3);

        if (known)
            suspendedMs = c.suspendedMs;

        nowMs += c.gapMs - tickMs;
        tick();

        EXPECT_EQ (checks, c.sleep ? std::vector<bool> {true} : std::vector<bool> {}) << "a sleep checks the lists at once";
    }
}

TEST_F (DeviceWatchTest, AfterASleepTheLaunchpadIsTakenAgainThoughItIsStillListed)
{
    // Asleep and awake again between two ticks: the lists look the same on
    // Windows, but the port the program held is dead.
    auto lp = chooseLaunchpad();
    tick (3);

    world.sleep();
    world.wake (60000.0);
    tick();

    EXPECT_EQ (lost, 1) << "nothing more goes to the dead port";
    ASSERT_EQ (back.size(), 1);
    EXPECT_EQ (back[0], devices->getDefaultOutputIdentifier());
    EXPECT_EQ (checks, std::vector<bool> {true});
    EXPECT_EQ (countLines ("Launchpad back: " + launchpadName), 1);
}

class DeviceWatchOnWindows : public DeviceWatchTest
{
protected:
    DeviceWatchOnWindows()
        : DeviceWatchTest (sim::Os::windows) {}
};

TEST_F (DeviceWatchOnWindows, AfterASleepTheLaunchpadIsTakenAgainUnderItsOwnIdentifier)
{
    auto lp = chooseLaunchpad();
    tick (3);

    world.sleep();
    world.wake (60000.0);
    tick();

    EXPECT_EQ (back, juce::StringArray ("lp-1"));
    const int before = lp->sendCount.load();
    ASSERT_NE (watch->launchpad.output(), nullptr);
    watch->launchpad.output()->sendMessageNow (programmerModeMessage (ledra::launchpadModel (0), true));
    EXPECT_EQ (lp->sendCount.load(), before + 1) << "the port opened after the sleep reaches it";
}
