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

// The DAW protocol is kept with the DAW's port: chosen, it is on disk at
// once, the open port speaks it from then on, and the next run opens the
// port speaking it. A value the program does not know is Mackie Control.
TEST_F (AppWindowChoicesKept, TheDawProtocolIsKeptWithThePort)
{
    auto daw = world.addVirtualPort (portName);
    rememberPortName (portName);
    startWindow();
    setMode (dawMode);
    tick();
    EXPECT_EQ (controls().dawProtocol(), DawProtocol::mackieControl) << "the default, with nothing stored";

    controls().chooseDawProtocol (DawProtocol::hui);
    juce::PropertiesFile stored (settingsFileOptions (".mcu"));
    EXPECT_EQ (stored.getValue (dawProtocolKey), "HUI");
    EXPECT_EQ (stored.getValue (mcuPortNameKey), portName) << "the port stays chosen";
    EXPECT_EQ (countLines ("DAW protocol: HUI"), 1) << "the open port is opened again to speak it";

    // A ping is answered on the next tick.
    const auto sentBefore = daw.output->messages().size();
    daw.input->send ({0x90, 0x00, 0x00});
    tick();
    ASSERT_EQ (daw.output->messages().size(), sentBefore + 1);
    EXPECT_EQ (daw.output->messages().back().getRawDataSize(), 3);
    EXPECT_EQ (daw.output->messages().back().getVelocity(), 0x7F);

    restartProgram();
    setMode (dawMode);
    tick();
    EXPECT_EQ (controls().dawProtocol(), DawProtocol::hui);
    EXPECT_EQ (countLines ("DAW protocol: HUI"), 2);
    EXPECT_EQ (countLines ("DAW protocol: Mackie Control"), 1) << "the first run's first opening";

    for (const auto* value : {"Hui", "MCU", ""})
    {
        window.reset();
        juce::PropertiesFile edited (settingsFileOptions (".mcu"));
        edited.setValue (dawProtocolKey, value);
        edited.saveIfNeeded();
        restartProgram();
        EXPECT_EQ (controls().dawProtocol(), DawProtocol::mackieControl) << value;
    }
}
