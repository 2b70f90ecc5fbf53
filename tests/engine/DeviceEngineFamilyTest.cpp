// Every Launchpad of the family is taken over, lit and given back with its
// own bytes, known by its port's name as each platform spells it; a device
// of no known model gets the Mini MK3's, as the musician chose it.
#include "EngineFixture.h"
#include "LaunchpadMessages.h"

using namespace ledra;

namespace
{
struct Case
{
    const char* portName;
    lp_model model;
    const char* modelName; // as the log and the status line name it
};

const Case cases[] = {
    {"Launchpad Mini MK3 LPMiniMK3 MI", LP_MINI_MK3, "Launchpad Mini MK3"}, // ALSA
    {"MIDIOUT2 (LPX MIDI)", LP_X, "Launchpad X"},                           // Windows
    {"lp:LPProMK3 MIDI", LP_PRO_MK3, "Launchpad Pro MK3"},                  // a JACK port pair
};
} // namespace

using DeviceEngineFamily = EngineFixture;

TEST_F (DeviceEngineFamily, EachModelIsTakenOverLitAndGivenBackInItsOwnBytes)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.portName);
        auto lp = world.addLaunchpad (c.portName, c.portName, c.model);
        launchpads.push_back (lp);
        auto port = world.addVirtualPort (juce::String ("DAW for ") + c.portName);
        rememberDefaultOutput (c.portName);
        rememberPortName (juce::String ("DAW for ") + c.portName);
        const int start = lines().size();
        startEngine();
        tick (2);

        EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
        EXPECT_TRUE (lp->allLedsDark()) << "blanked after the takeover";
        EXPECT_GE (testenv::findLine (lines(), juce::String ("Launchpad takeover: reset sent, body deferred (1 msgs) (") + c.modelName + ")", start), 0);
        EXPECT_STREQ (launchpadModel (engine->launchpadModelIndex()).name, c.modelName);
        EXPECT_EQ (meter.modelIndex, engine->launchpadModelIndex()) << "the audio frames are this model's too";

        // The DAW's meter lights the strip.
        setMode (dawMode);
        tick();
        ASSERT_TRUE (port.input->send ({0xD0, 0x0D}));
        tick();
        EXPECT_EQ (lp->litPadsInColumn (0), 8) << lp->describeGrid();

        engine->release();
        EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::live);
        EXPECT_EQ (lp->unparsedCount(), 0) << "every message was the model's own";

        engine.reset();
        devices->attachDeviceManager (nullptr, nullptr);
        devices->setDefaultOutput ({});
        meter.choices.clear();
    }
}

TEST_F (DeviceEngineFamily, ADeviceOfNoKnownModelGetsTheMiniMk3sBytes)
{
    // No model in its name and no input to answer on: the musician chose it.
    auto lp = addLaunchpad ("lp-1", "My Grid Controller", false);
    rememberDefaultOutput ("lp-1");
    startEngine();
    tick (2);
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
    EXPECT_LT (engine->launchpadModelIndex(), 0);
    EXPECT_GE (testenv::findLine (lines(), "Launchpad takeover: reset sent, body deferred (1 msgs) (no known model, sent as a Launchpad Mini MK3)"), 0);
}

TEST_F (DeviceEngineFamily, AModelsOtherPortIsSaidOnce)
{
    // The X's DAW port chosen by mistake: addressed as an X, and the musician told.
    auto lp = world.addLaunchpad ("LPX DAW", "lp-daw", LP_X);
    rememberDefaultOutput ("lp-daw");
    startEngine();
    tick (2);
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);

    // Replugged: taken over again, not said again.
    world.unplug ("lp-daw");
    tickThroughListCheck();
    world.replug ("lp-daw");
    tickThroughListCheck();
    tick (2);
    EXPECT_EQ (countLines ("Launchpad back: LPX DAW"), 1);
    EXPECT_EQ (countLines ("NOTE: LPX DAW is not the Launchpad X's lighting port (\"LPX MIDI\")"), 1);
    EXPECT_STREQ (launchpadModel (engine->launchpadModelIndex()).name, "Launchpad X");
}
