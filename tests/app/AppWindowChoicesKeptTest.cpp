// The musician's choices are on disk soon after they are made: what a later
// run reads from the files while this run still goes is what a kill, a
// crash or a power cut at that moment would leave.
#include "WindowFixture.h"

using namespace ledra;

namespace
{
const juce::String launchpadName = "Launchpad Mini MK3 LPMiniMK3 MIDI";
const juce::String portName = "loopMIDI Port";

/** One second of window ticks at their 8 ms interval. */
constexpr int oneSecondOfTicks = 125;

juce::String storedPortName()
{
    juce::PropertiesFile stored (settingsFileOptions (".mcu"));
    return stored.getValue (mcuPortNameKey);
}

/** A parameter's value as the next run's processor would restore it. */
float storedParameter (const char* id)
{
    juce::PropertiesFile stored (settingsFileOptions (".settings"));
    juce::MemoryBlock state;

    if (! state.fromBase64Encoding (stored.getValue ("filterState")))
        return -1.0f;

    ledra::AppProcessor fresh;
    fresh.setStateInformation (state.getData(), (int) state.getSize());
    return fresh.parameterState().getRawParameterValue (id)->load();
}
} // namespace

class AppWindowChoicesKept : public WindowFixture
{
};

TEST_F (AppWindowChoicesKept, EachChoiceIsOnDiskWithinASecond)
{
    addLaunchpad ("lp-1", launchpadName);
    world.addVirtualPort (portName);
    startWindow();
    tick();

    // The devices as they are chosen, before another tick.
    controls().chooseLaunchpad ("lp-1");
    const auto setup = storedSetup();
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("defaultMidiOutput"), launchpadName);

    choosePort (portName);
    EXPECT_EQ (storedPortName(), portName);

    // A parameter within a second of ticks; the last of them, as the first.
    const auto& parameters = processor().getParameters();
    auto* last = dynamic_cast<juce::RangedAudioParameter*> (parameters[parameters.size() - 1]);
    ASSERT_NE (last, nullptr);
    const auto wanted = last->getNormalisableRange().end;
    last->setValueNotifyingHost (last->convertTo0to1 (wanted));
    tick (oneSecondOfTicks);
    EXPECT_EQ (storedParameter (last->getParameterID().toRawUTF8()), wanted);

    // Choosing none is a choice too.
    controls().chooseLaunchpad ({});
    EXPECT_FALSE (storedSetup() != nullptr && storedSetup()->hasAttribute ("defaultMidiOutput"));
}

TEST_F (AppWindowChoicesKept, ALaunchpadAwayAtStartStaysRemembered)
{
    auto lp = addLaunchpad ("lp-1", launchpadName);
    rememberDefaultOutput ("lp-1");
    world.unplug ("lp-1");
    startWindow();
    tick (oneSecondOfTicks);

    const auto setup = storedSetup();
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("defaultMidiOutput"), launchpadName);
}
