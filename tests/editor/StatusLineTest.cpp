// The status line against the simulated platform: each state the devices
// can be in, reached as it happens to a musician, shows its own words, and
// the line is repainted when, and only when, its words change.
#include "../ui/FakeAudioDevices.h"
#include "EditorFixture.h"
#include "RepaintRecorder.h"
#include "editor/DeviceStatus.h"

using namespace ledra;

namespace
{
const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
const juce::String launchpadName = "Launchpad Mini MK3 LPMiniMK3 MIDI Out";
const juce::String portName = "DAW Port";
// The DAW's messages here are a controller the meter ignores, so that only the
// status line has reason to change.
} // namespace

class StatusLineStates : public EditorFixture
{
protected:
    juce::String status()
    {
        tick();
        probe->tick();
        return probe->statusLine().getText();
    }

    /** True when the last step repainted the status line, and nothing beyond it. */
    bool repaintedJustTheLine (RepaintRecorder& recorder)
    {
        const auto repainted = recorder.takeRepainted();
        const auto line = probe->statusLine().getBounds();
        return ! repainted.isEmpty() && line.contains (repainted.getBounds());
    }
};

// The audio's phrase depends on the machine (a JACK server may be running);
// it is tested on its own below.
TEST_F (StatusLineStates, LaunchpadStatesInAudioMode)
{
    const auto launchpadPhrase = [this] { return status().upToFirstOccurrenceOf (dot, false, false); };

    startEditor();
    EXPECT_EQ (launchpadPhrase(), "No Launchpad chosen");
    auto& recorder = RepaintRecorder::installOn (*editor, 1.0f);
    recorder.catchUp();

    // Plugged in and chosen: taken over.
    auto lp = world.addLaunchpad (launchpadName, "lp-1");
    tickThroughListCheck();
    probe->tick();
    probe->launchpadSelector().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);
    EXPECT_EQ (launchpadPhrase(), "Launchpad Mini MK3 taken over");

    // Unplugged: lost, and waiting for it; only the line and the chooser change.
    recorder.takeRepainted();
    world.unplug ("lp-1");
    tickThroughListCheck();
    EXPECT_EQ (launchpadPhrase(), "Launchpad lost, waiting for it");
    const auto repainted = recorder.takeRepainted();
    EXPECT_FALSE (repainted.isEmpty());
    EXPECT_TRUE (probe->statusLine().getBounds().getUnion (probe->launchpadSelector().getBounds()).contains (repainted.getBounds()));

    // Back under a new identifier: taken over again.
    world.replug ("lp-1");
    tickThroughListCheck();
    tick (2);
    EXPECT_EQ (launchpadPhrase(), "Launchpad Mini MK3 taken over");
    EXPECT_EQ (lp->mode(), sim::Launchpad::Mode::programmer);

    // Chosen away: none.
    probe->launchpadSelector().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (launchpadPhrase(), "No Launchpad chosen");
}

TEST_F (StatusLineStates, PortStatesInDawMode)
{
    auto port = world.addVirtualPort (portName);
    startEditor();
    setMode (ledra::dawMode);
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "No port chosen");

    auto& recorder = RepaintRecorder::installOn (*editor, 1.0f);
    recorder.catchUp();
    recorder.takeRepainted();

    // Chosen: open; the DAW has sent nothing yet.
    probe->portSelector().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (port.input->isListening());
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port open");

    // The DAW sends: receiving, and still receiving just under 3 s later.
    ASSERT_TRUE (port.input->send ({0xB0, 0x7F, 0x00}));
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port open, receiving");
    nowMs = nowMs + 2999.0;
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port open, receiving");
    recorder.takeRepainted();

    // 3 s without a message: quiet; nothing else on the window moves.
    nowMs = nowMs + 1.0;
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port open, nothing received for 3 s");
    EXPECT_TRUE (repaintedJustTheLine (recorder));

    // While the words stay the same, the line is not repainted. (A jump of
    // 5 s or more would be a sleep, after which the window reopens the port.)
    nowMs = nowMs + 4000.0;
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port open, nothing received for 3 s");
    EXPECT_TRUE (recorder.takeRepainted().isEmpty());

    ASSERT_TRUE (port.input->send ({0xB0, 0x7F, 0x01}));
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port open, receiving");
    EXPECT_TRUE (repaintedJustTheLine (recorder));

    // The DAW closes its port: waiting for it; it comes back: open.
    world.unplugNamed (portName);
    tickThroughListCheck();
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port not found, waiting for it");
    world.replugNamed (portName);
    tickThroughListCheck();
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port open");

    // None chosen.
    probe->portSelector().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "No port chosen");
}

// The protocol shows with the open port; a host speaking the other one is
// named instead, with the choice to make, until the musician makes it.
TEST_F (StatusLineStates, TheProtocolAndAHostSpeakingTheOtherOne)
{
    auto port = world.addVirtualPort (portName);
    startEditor();
    setMode (ledra::dawMode);
    probe->portSelector().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port open");

    // Pro Tools pings, as HUI: after three pings the line says so.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (port.input->send ({0x90, 0x00, 0x00}));

    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Host speaks HUI: choose HUI");
    EXPECT_EQ (countLines ("The host on " + portName + " speaks HUI: choose HUI as the DAW protocol"), 1);

    // HUI chosen in the window: the port opens again, speaking it.
    ASSERT_EQ (probe->protocolSelector().getText(), "Mackie Control");
    probe->protocolSelector().setText ("HUI", juce::sendNotificationSync);
    EXPECT_EQ (controls().dawProtocol(), ledra::DawProtocol::hui);
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port open, HUI");
    ASSERT_TRUE (port.input->send ({0x90, 0x00, 0x00}));
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port open, HUI, receiving");
    nowMs = nowMs + 3000.0;
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Port open, HUI, nothing received for 3 s");

    // A Mackie Control host on a HUI port: named the other way round.
    ASSERT_TRUE (port.input->send ({0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7}));
    EXPECT_EQ (status(), "No Launchpad chosen" + dot + "Host speaks Mackie Control: choose it");
}

TEST_F (StatusLineStates, TheLaunchpadsOwnPortIsRefused)
{
    // A port of the Launchpad's name: its input could be chosen as the DAW's port.
    addLaunchpad ("lp-1", launchpadName);
    rememberDefaultOutput ("lp-1");
    startEditor();
    setMode (ledra::dawMode);
    EXPECT_EQ (status(), "Launchpad Mini MK3 taken over" + dot + "No port chosen");

    probe->portSelector().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (controls().mcuPortName(), launchpadName);
    EXPECT_EQ (status(), "Launchpad Mini MK3 taken over" + dot + "Port refused: it is the Launchpad's own");
    EXPECT_EQ (world.openInputCount(), 1) << "the Launchpad's buttons alone: no DAW's port opened on it";
}

// Every line the devices can give fits the width the editor gives it: the
// line is centred, so a longer one would lose its ends.
TEST_F (StatusLineStates, EveryStateFitsTheLine)
{
    startEditor();
    auto& line = probe->statusLine();
    const auto font = line.getFont();
    using Status = ledra::DeviceStatus;

    for (auto launchpad : {Status::Launchpad::none, Status::Launchpad::takenOver, Status::Launchpad::buttonsUnavailable,
                           Status::Launchpad::bootloader, Status::Launchpad::disconnected, Status::Launchpad::lost})
    {
        for (int model = -1; model < (int) ledra::launchpadModels.size(); ++model) // each model's name, and none
        {
            // Three audio states; seven port states, each with either protocol
            // and with the host speaking the other one or not.
            for (int each = 0; each < 2 * (3 + 7 * 4); ++each)
            {
                const int other = each % (3 + 7 * 4);
                Status status;
                status.logNotKept = each >= 3 + 7 * 4; // each again with the log not kept
                status.launchpad = launchpad;
                status.launchpadModel = launchpad == Status::Launchpad::takenOver ? model : -1;
                status.inDawMode = other >= 3;

                if (status.inDawMode)
                {
                    status.port = (Status::Port) ((other - 3) % 7);
                    status.hui = ((other - 3) / 7) % 2 == 1;
                    status.otherProtocol = (other - 3) / 14 == 1;
                }
                else
                {
                    status.audio = (Status::Audio) other;
                }

                const auto widthOf = [&font] (const juce::String& text) { return font.getStringWidthFloat (text); };
                const auto shown = Status::textOf (status.phrasesWithin (widthOf, (float) line.getWidth()));
                EXPECT_LE (widthOf (shown), (float) line.getWidth()) << shown;

                // The Launchpad's state and the log's are said whatever the room.
                if (status.logNotKept)
                {
                    EXPECT_TRUE (shown.startsWith (status.phrases().front().text)) << shown;
                    EXPECT_TRUE (shown.endsWith ("Log not kept")) << shown;
                }
            }
        }
    }

    Status unread;
    unread.settingsUnreadable = true;
    EXPECT_LE (font.getStringWidthFloat (unread.text()), (float) line.getWidth()) << unread.text();
}

TEST_F (StatusLineStates, WordsAreColouredByWhatTheyMean)
{
    auto port = world.addVirtualPort (portName);
    rememberPortName (portName);
    startWithLaunchpad();
    setMode (ledra::dawMode);
    tick();
    attachToEditor();
    ASSERT_TRUE (port.input->send ({0xB0, 0x7F, 0x00}));

    // Working: green. Needing attention: ink. (Its port's name shows no model;
    // the device says which it is when asked.)
    EXPECT_EQ (status(), "Launchpad Mini MK3 taken over" + dot + "Port open, receiving");
    const auto line = probe->statusLine().getBounds();
    auto image = snapshot();
    // Ink text is grey and dark; the green's edges stay green, the muted separator is lighter.
    const auto isInk = [] (juce::Colour c) { return c.getBrightness() < 0.45f && ! uitest::isAccentTinted (c); };
    EXPECT_GT (uitest::countPixels (image, line, uitest::isAccentTinted), 40);
    EXPECT_EQ (uitest::countPixels (image, line, isInk), 0);

    nowMs = nowMs + 3000.0;
    EXPECT_EQ (status(), "Launchpad Mini MK3 taken over" + dot + "Port open, nothing received for 3 s");
    image = snapshot();
    EXPECT_GT (uitest::countPixels (image, line, isInk), 40);
    EXPECT_GT (uitest::countPixels (image, line, uitest::isAccentTinted), 40) << "the Launchpad is still fine";

    // The line sits below the selectors and above the window's edge.
    const auto text = uitest::pixelBounds (image, line, uitest::isNotPaper);
    EXPECT_GT (text.getY(), (int) ledra::OrientationSelector::drawnArea (2, ledra::PreviewGeometry::forEditor (640, 445)).getBottom());
    EXPECT_LT (text.getBottom(), 445);
    EXPECT_NEAR (text.getCentreX(), line.getCentreX(), 2);
}

// Audio arrives when the meter moves; a running input without sound is
// silent, and without a running input there is no audio input at all.
namespace
{
/** Devices with nothing chosen, and the audio device of a device manager, if any. */
class AudioDeviceOnly : public ledra::DeviceControls
{
public:
    juce::AudioDeviceManager* manager = nullptr;

    const MidiDeviceLists& deviceLists() const override { return lists; }
    const LaunchpadPresence& launchpad() const override { return presence; }
    int launchpadModelIndex() const override { return -1; }
    bool launchpadButtonsOpen() const override { return false; }
    bool launchpadInBootloader() const override { return false; }
    std::bitset<128> heldButtons() const override { return {}; }
    juce::String launchpadIdentifier() const override { return {}; }
    void chooseLaunchpad (const juce::String&) override {}
    const McuPort& mcuPort() const override { return port; }
    juce::String mcuPortName() const override { return {}; }
    void chooseMcuPort (const juce::String&) override {}
    std::array<ledra::PadCode, ledra::gridCells> dawPicture() const override { return {}; }
    ledra::DawProtocol dawProtocol() const override { return ledra::DawProtocol::mackieControl; }
    void chooseDawProtocol (ledra::DawProtocol) override {}
    juce::AudioIODevice* audioDevice() const override { return manager != nullptr ? manager->getCurrentAudioDevice() : nullptr; }
    void openAudioSettings() override {}
    bool settingsUnreadable() const override { return false; }

private:
    sim::MidiWorld world;
    sim::Platform platform {world};
    JuceMidiDevices midi {platform};
    MidiDeviceLists lists {midi};
    LaunchpadPresence presence {midi};
    ledra::McuMeterState state;
    McuPort port {midi, state, [] { return 0.0; }};
};
} // namespace

TEST (DeviceStatus, AudioFromTheDeviceAndTheMeter)
{
    AudioDeviceOnly controls;
    uitest::FakeDeviceManager devices ({{"Fake", true}});
    ASSERT_TRUE (devices.start().isEmpty());

    struct Case
    {
        const char* what;
        bool device;
        bool running;
        float level;
        ledra::DeviceStatus::Audio expected;
    };

    using Audio = ledra::DeviceStatus::Audio;

    for (const auto& c : {Case {"no device manager", false, false, 0.0f, Audio::noInput},
                          Case {"a running input, silence", true, true, 0.0f, Audio::silent},
                          Case {"a running input, -99 dB", true, true, 1.2e-5f, Audio::arriving},
                          Case {"a closed input", true, false, 0.0f, Audio::noInput},
                          Case {"a closed input, the meter still falling", true, false, 0.5f, Audio::arriving}})
    {
        SCOPED_TRACE (c.what);
        controls.manager = c.device ? &devices : nullptr;

        if (c.running && devices.getCurrentAudioDevice() == nullptr)
            devices.restartLastAudioDevice();
        else if (! c.running && c.device)
            devices.closeAudioDevice();

        // A fresh meter takes the first block's level as it is.
        ledra::AppProcessor processor;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        buffer.clear();

        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, c.level);

        processor.processBlock (buffer, midi);
        const auto status = ledra::DeviceStatus::of (processor, controls);
        EXPECT_FALSE (status.inDawMode);
        EXPECT_EQ (status.audio, c.expected);
        EXPECT_EQ (status.launchpad, ledra::DeviceStatus::Launchpad::none);
    }
}

// A Launchpad whose input cannot be opened works as a meter; one answering
// from its bootloader is not taken over. The line says each.
TEST_F (StatusLineStates, ButtonsUnavailableAndTheBootloaderAreSaid)
{
    const auto launchpadPhrase = [this] { return status().upToFirstOccurrenceOf (dot, false, false); };

    auto withoutInput = addLaunchpad ("lp-1", launchpadName, false);
    world.addLaunchpad ("LPX MIDI", "lp-2", LP_X, true, true);
    rememberDefaultOutput ("lp-1");
    startEditor();
    tick (2);
    EXPECT_EQ (launchpadPhrase(), "Launchpad buttons unavailable");
    EXPECT_EQ (withoutInput->mode(), sim::Launchpad::Mode::programmer) << "the meters work";

    probe->launchpadSelector().setSelectedId (3, juce::sendNotificationSync); // the X, in its bootloader
    tick (3);
    EXPECT_EQ (launchpadPhrase(), "Launchpad in its bootloader, not taken over");
}

// The audio's phrase says how many inputs the meter shows, and of how many
// where more arrive than it shows.
TEST (DeviceStatus, TheAudioPhraseCountsTheInputs)
{
    using Audio = ledra::DeviceStatus::Audio;

    struct Case
    {
        Audio audio;
        int inputs;
        const char* phrase;
    };

    for (const auto& c : {Case {Audio::arriving, 1, "Audio arriving, 1 input"},
                          Case {Audio::arriving, 2, "Audio arriving, 2 inputs"},
                          Case {Audio::arriving, 8, "Audio arriving, 8 inputs"},
                          Case {Audio::arriving, 12, "Audio arriving, 8 of 12 inputs"},
                          Case {Audio::silent, 8, "Audio input silent, 8 inputs"},
                          Case {Audio::arriving, 0, "Audio arriving"},
                          Case {Audio::noInput, 0, "No audio input"}})
    {
        ledra::DeviceStatus status;
        status.audio = c.audio;
        status.inputs = c.inputs;
        EXPECT_EQ (status.text(), "No Launchpad chosen" + dot + c.phrase);
    }
}
