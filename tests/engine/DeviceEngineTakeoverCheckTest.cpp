// The takeover confirmed by the device: asked its mode with the switch
// (the Mini MK3's and X's mode readback, the Pro MK3's layout request),
// the takeover is sent again when no answer says programmer mode within a
// second, a bounded number of times, said once.
#include "EngineFixture.h"

using namespace ledra;

class DeviceEngineTakeoverCheck : public EngineFixture
{
protected:
    /** A Launchpad with its input, remembered; the engine started on it. */
    std::shared_ptr<sim::Launchpad> startWith (std::function<void (sim::Launchpad&)> before = {})
    {
        auto lp = addLaunchpad ("lp-1");

        if (before)
            before (*lp);

        rememberDefaultOutput ("lp-1");
        startEngine();
        return lp;
    }

    void expectSentAgainOnceAndConfirmed (sim::Launchpad& lp)
    {
        run (3000.0);
        EXPECT_EQ (lp.modeSwitchCount(), 1) << "sent again once, and confirmed";
        EXPECT_EQ (lp.litPadCount(), 0) << "blanked after its switch";
        EXPECT_EQ (countLines ("Launchpad did not confirm programmer mode within a second: takeover sent again"), 1);
        EXPECT_EQ (countLines ("Launchpad confirmed programmer mode after the takeover was sent again (1x)"), 1);
        EXPECT_EQ (countLines ("WARNING: Launchpad never confirmed"), 0);
    }

    /** Ticks through this much of the engine's clock, in window ticks. */
    void run (double ms)
    {
        for (double t = 0.0; t < ms; t += 8.0)
        {
            nowMs = nowMs + 8.0;
            tick();
        }
    }
};

TEST_F (DeviceEngineTakeoverCheck, AConfirmedTakeoverIsSentOnce)
{
    auto lp = startWith();
    run (5000.0);
    EXPECT_EQ (lp->modeSwitchCount(), 1);
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
    EXPECT_EQ (countLines ("Launchpad did not confirm programmer mode"), 0);
    EXPECT_EQ (countLines ("Launchpad takeover: reset sent"), 1);
}

// The switch lost on its way (a connection's first cycles): the device
// stays in Live mode and ignores every pad. It is sent again, once, and the
// device's answer then confirms it.
TEST_F (DeviceEngineTakeoverCheck, ALostSwitchTheDeviceDeniesIsSentAgainAtOnce)
{
    auto lp = startWith ([] (sim::Launchpad& device) { device.losesNext = 1; }); // the switch alone
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::live);
    tick(); // its answer, Live mode, read
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
    expectSentAgainOnceAndConfirmed (*lp);
}

TEST_F (DeviceEngineTakeoverCheck, ALostSwitchNothingAnswersIsSentAgainAfterASecond)
{
    auto lp = startWith ([] (sim::Launchpad& device) { device.losesNext = 3; }); // the switch, the inquiry, the readback
    launchpads.clear();                                                          // lighting reaches it in Live mode until the switch is sent again: this case's point
    run (TakeoverCheck::waitMs - 16.0);
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::live) << "not sent again too soon";
    run (200.0);
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
    expectSentAgainOnceAndConfirmed (*lp);
}

// A device whose answers never come back: the takeover goes out a bounded
// number of times, then once more is said, and nothing more is sent.
TEST_F (DeviceEngineTakeoverCheck, ADeviceThatNeverAnswersGetsABoundedNumberOfTakeovers)
{
    auto lp = startWith ([] (sim::Launchpad& device) { device.answersInquiry = false; });
    run (10000.0);
    const int switches = lp->modeSwitchCount();
    EXPECT_GE (switches, 2);
    EXPECT_LE (switches, 4);
    EXPECT_EQ (countLines ("Launchpad did not confirm programmer mode within a second: takeover sent again"), 1);
    EXPECT_EQ (countLines ("WARNING: Launchpad never confirmed programmer mode"), 1);
    run (10000.0);
    EXPECT_EQ (lp->modeSwitchCount(), switches);
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
}

// Without the device's input there is no answer to wait for: sent once.
TEST_F (DeviceEngineTakeoverCheck, NoInputNoQuestion)
{
    auto lp = addLaunchpad ("lp-1", {}, false);
    rememberDefaultOutput ("lp-1");
    startEngine();
    run (5000.0);
    EXPECT_EQ (lp->modeSwitchCount(), 1);
    EXPECT_EQ (countLines ("Launchpad did not confirm"), 0);
}

// The Pro MK3 has no mode readback; it is asked its layout, and programmer
// mode is its layout 11.
TEST_F (DeviceEngineTakeoverCheck, TheProMk3IsAskedItsLayout)
{
    auto lp = world.addLaunchpad ("LPProMK3 MIDI", "lp-pro", LP_PRO_MK3, true);
    launchpads.push_back (lp);
    rememberDefaultOutput ("lp-pro");
    startEngine();
    run (3000.0);

    const std::vector<juce::uint8> layoutRequest {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0E, 0x00, 0xF7};
    int asked = 0;

    for (const auto& m : lp->messages())
        asked += std::vector<juce::uint8> (m.getRawData(), m.getRawData() + m.getRawDataSize()) == layoutRequest ? 1 : 0;

    EXPECT_EQ (asked, 1);
    EXPECT_EQ (lp->modeSwitchCount(), 1);
    EXPECT_EQ (countLines ("Launchpad did not confirm"), 0);
}
