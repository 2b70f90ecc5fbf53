#pragma once

#include "devices/DeviceWatch.h"
#include "devices/McuPort.h"
#include "midi/MidiDevices.h"
#include "app/ProcessorStateKeeper.h"
#include "platform/WindowTick.h"
#include "grid/LedFrame.h"
#include "grid/McuMeterState.h"
#include "grid/PendingMidiMessage.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The standalone holder needs the audio utilities and the plugin client first.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ledra
{
class AppProcessor;
}

/** The main window. It hosts the processor and its editor, owns the MCU port
    and the DAW picture, and its 8 ms timer clocks every message sent to the
    Launchpad: the takeover, the mode switches and the two output paths. */
class AppWindow : public juce::DocumentWindow,
                  public juce::ChangeListener
{
public:
    /** Milliseconds for staleness and decay; the high-resolution counter unless a test supplies one. */
    using Clock = std::function<double()>;

    static constexpr int timerIntervalMs = 8;
    static constexpr int takeoverDeferral = 2;
    static constexpr int ratePeriodTicks = 120;
    static constexpr int logCheckPeriods = 60;
    static constexpr juce::int64 logSizeCap = 524288;
    static constexpr size_t sendLimitPerTick = 20;
    static constexpr int probeMessages = 20;

    /** Bytes of one inbound message shown in a probe line; longer ones are cut. */
    static constexpr int probeMaxBytes = 32;

    /** suspended: the time the computer has spent asleep, as
        millisecondsSuspended gives it, unless a test supplies it. */
    explicit AppWindow (MidiDevices& devices, Clock clock = {}, Clock suspended = {});
    ~AppWindow() override;

    void closeButtonPressed() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** One tick of the 8 ms clock. */
    void timerCallback();

    /** The 8 ms clock; tests stop it and tick by hand. Each tick also hands
        JUCE the window events that would otherwise wait for the next one. */
    WindowTick tick;

    /** Gives the Launchpad back (blank, Live mode) and stops the device side. Runs once. */
    void releaseLaunchpad();

    /** Switches a Launchpad to programmer mode now and blanks it two ticks later. */
    void takeOverLaunchpad (MidiOutputPort* output);

    void openMcuPort (const juce::String& name);
    void closeMcuPort();

    /** The output steps of the two meter sources. */
    void renderAudioTick();
    void renderDawTick();

    ledra::AppProcessor* getAppProcessor() const;
    juce::StandalonePluginHolder& getPluginHolder() const { return *pluginHolder; }
    MidiDevices& getMidiDevices() const { return midiDevices; }
    const MidiDeviceLists& getDeviceLists() const noexcept { return deviceWatch.lists; }
    const LaunchpadPresence& getLaunchpad() const noexcept { return launchpad; }

    class ContentComponent;

private:
    MidiDevices& midiDevices;
    Clock clock;
    Clock suspendedClock;
    DeviceWatch deviceWatch {midiDevices};
    LaunchpadPresence& launchpad = deviceWatch.launchpad;

public:
    // The window's state, in the order it is built; destroyed in reverse.
    // The main settings outlive the holder, which writes the device setup
    // into them as it goes.
    std::unique_ptr<juce::PropertiesFile> mainSettings;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<ProcessorStateKeeper> stateKeeper;
    std::vector<ledra::PendingMidiMessage> audioQueue;
    std::vector<ledra::PendingMidiMessage> outboxScratch;
    ledra::McuMeterState mcuState;
    ledra::LedFrame dawFrame;
    McuPort mcuPort {midiDevices, mcuState, clock};
    std::vector<ledra::PendingMidiMessage> mcuQueue;
    std::unique_ptr<juce::PropertiesFile> mcuSettings;
    juce::String lastLaunchpadId;
    std::vector<ledra::PendingMidiMessage> takeoverBody;
    int takeoverDeferTicks = 0;
    int rateTicks = 0;
    int audioSentCount = 0;
    int mcuSentCount = 0;
    int logCheckTicks = 0;
    bool launchpadReleased = false;
    bool dawModeActive = false;
    int mcuRetryGeneration = -1;

    /** Closes the program's dialogs (setup guide, audio settings), if open. */
    static void closeDialogs();

private:
    void sendTakeoverBody();
    void startLaunchpad (const juce::MidiDeviceInfo& remembered);
    void devicesChecked (bool afterPause);
    void dropLaunchpadWork();
    void requestWholePicture();
    void switchToDaw (ledra::AppProcessor& processor);
    void switchToAudio (ledra::AppProcessor& processor);
    juce::String storedMcuPortName() const;

    /** Sends up to 20 queued messages; false (queue dropped, line written) when a send threw. */
    bool sendQueued (MidiOutputPort& output, std::vector<ledra::PendingMidiMessage>& queue, int& sentCount, const juce::String& failureLine);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppWindow)
};

/** Hosts the processor's editor and sizes itself to it. */
class AppWindow::ContentComponent : public juce::Component
{
public:
    explicit ContentComponent (AppWindow& owner);
    ~ContentComponent() override;

    void resized() override;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

private:
    AppWindow& owner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentComponent)
};
