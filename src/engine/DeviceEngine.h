#pragma once

#include "devices/DeviceWatch.h"
#include "devices/LaunchpadInput.h"
#include "devices/LaunchpadOutput.h"
#include "engine/DawPath.h"
#include "engine/LaunchpadButtons.h"
#include "engine/TakeoverCheck.h"
#include "grid/ButtonLights.h"
#include "grid/LaunchpadProtocol.h"
#include "midi/MidiDevices.h"
#include "processor/MeterSource.h"

#include <functional>
#include <vector>

namespace ledra
{

/** The devices' side of the program, with no window: it follows the MIDI
    devices, takes the Launchpad over and gives it back, runs the DAW's port,
    and on each tick of its clock switches between the two meter sources and
    sends what the active one drew. Every message sent to the Launchpad goes
    out on one of its ticks, all on the message thread. The window makes it,
    ticks it every 8 ms, shows what it holds and forwards the quit; tests
    drive it with their own clock. */
class DeviceEngine : public juce::ChangeListener
{
public:
    /** Milliseconds. */
    using Clock = std::function<double()>;

    /** By default the high-resolution counter, and the platform's count of
        time suspended (see millisecondsSuspended). */
    struct Clocks
    {
        Clock now;
        Clock suspended;
    };

    static constexpr int ratePeriodTicks = 120;
    static constexpr int logCheckPeriods = 60;
    static constexpr juce::int64 logSizeCap = 524288;

    /** How long the Launchpad may take to answer the device inquiry. */
    static constexpr double inquiryWaitMs = 1000.0;

    /** dawPortName gives the name of the DAW's port the musician chose. The
        devices and the meter outlive the engine. */
    DeviceEngine (MidiDevices& devices, MeterSource& meter, std::function<juce::String()> dawPortName, Clocks clocks = {},
                  std::function<DawProtocol()> dawProtocol = {});
    ~DeviceEngine() override;

    /** At start: the Launchpad the stored setup names is taken over, or waited for. */
    void start (const juce::MidiDeviceInfo& remembered);

    /** One tick of the clock. */
    void tick();

    /** Gives the Launchpad back (blank, Live mode) and closes the DAW's port.
        Only the first call does anything; nothing is sent after it. */
    void release();

    /** Opens the DAW's port of this name now (an empty name closes it). */
    void openDawPort (const juce::String& name);

    /** The default MIDI output may have changed: a new one is taken over. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    DeviceWatch& watch() noexcept { return deviceWatch; }
    const McuPort& dawPort() const noexcept { return daw.port(); }

    /** The model the Launchpad is known as (a row of launchpadModels); -1
        when its port's name shows no known model. */
    int launchpadModelIndex() const noexcept { return knownModel; }

    /** Whether the Launchpad's buttons work: its input is open. */
    bool launchpadButtonsOpen() const noexcept { return launchpadInput.isOpen(); }

    /** The Launchpad answered the device inquiry from its bootloader: it is
        not taken over until it comes back as itself. */
    bool launchpadInBootloader() const noexcept { return inBootloader; }

    /** The Launchpad's buttons held down now, by LED index. */
    const std::bitset<128>& heldButtons() const noexcept { return buttons.held(); }

    /** The DAW meters as the Launchpad shows them, upright. */
    const std::array<PadCode, gridCells>& dawPicture() const noexcept { return daw.uprightPicture(); }

    /** Counts the ticks on which the DAW picture changed. */
    std::uint32_t dawPictureChanges() const noexcept { return daw.pictureChanges(); }

private:
    void takeOverLaunchpad();
    void keepHouse();
    void sayAudioInput();
    void followMode();
    void renderAudio();
    void devicesChecked (bool afterSleep);
    void launchpadGone();
    void openLaunchpadInput();
    void closeLaunchpadInput();
    void readLaunchpadInput();
    void inquiryAnswered (const std::uint8_t* data, int size);
    void askMode();
    void modeReported (ModeReport report);
    void checkTakeover();
    void takeOverAgain (const LaunchpadModel& model);
    void sendButtonLights();
    bool acceptsPresses() const;

    MidiDevices& midiDevices;
    MeterSource& meter;
    Clock clock;
    Clock suspendedClock;
    DeviceWatch deviceWatch {midiDevices};
    LaunchpadOutput launchpadOutput {deviceWatch.launchpad};
    DawPath daw;
    LaunchpadInput launchpadInput {midiDevices};
    LaunchpadButtons buttons {meter, daw};
    ButtonLights buttonLights;
    std::vector<PendingMidiMessage> outboxScratch;
    juce::String lastLaunchpadId;
    int knownModel = -1;
    juce::String hintedPort;             // the port last told to be another than the lighting one
    juce::String buttonsUnavailableSaid; // why, as last logged: said once
    bool inquiryPending = false;
    TakeoverCheck takeoverCheck;
    juce::String takeoverModelName; // as the takeover line named it
    bool inBootloader = false;
    double inquirySentMs = 0.0;
    int rateTicks = 0;
    int logCheckTicks = 0;
    int saidInputChannels = 0;
    bool saidNonFinite = false;
    bool released = false;
    bool dawModeActive = false;

    JUCE_DECLARE_NON_COPYABLE (DeviceEngine)
};

} // namespace ledra
