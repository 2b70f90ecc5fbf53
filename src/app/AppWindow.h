#pragma once

#include "app/DeviceChoices.h"
#include "app/SettingsKeeper.h"
#include "devices/DeviceWatch.h"
#include "devices/LaunchpadOutput.h"
#include "devices/McuPort.h"
#include "grid/LedFrame.h"
#include "grid/McuMeterState.h"
#include "grid/PendingMidiMessage.h"
#include "midi/MidiDevices.h"
#include "platform/WindowTick.h"
#include "ui/RepaintsWithoutVBlank.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The standalone holder needs the audio utilities and the plugin client first.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <functional>
#include <memory>
#include <vector>

namespace ledra
{
class AppProcessor;
}

/** The main window. It hosts the processor and its editor, owns the devices'
    side (the device watch, the Launchpad output, the DAW's port and its
    picture), and its 8 ms clock drives all of it: every message sent to the
    Launchpad goes out on one of its ticks. */
class AppWindow : public juce::DocumentWindow,
                  public juce::ChangeListener
{
public:
    /** Milliseconds. */
    using Clock = std::function<double()>;

    /** Where the window's time comes from. By default the high-resolution
        counter, the platform's count of time suspended (see
        millisecondsSuspended) and an 8 ms clock of its own; a test passes
        its own times and ticks the window itself. */
    struct Time
    {
        Clock now;
        Clock suspended;
        bool tickedByHand = false;
    };

    static constexpr int timerIntervalMs = 8;
    static constexpr int ratePeriodTicks = 120;
    static constexpr int logCheckPeriods = 60;
    static constexpr juce::int64 logSizeCap = 524288;

    explicit AppWindow (MidiDevices& devices);
    AppWindow (MidiDevices& devices, Time time);
    ~AppWindow() override;

    void closeButtonPressed() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** One tick of the 8 ms clock. */
    void timerCallback();

    /** Gives the Launchpad back (blank, Live mode) and stops the device side. Runs once. */
    void releaseLaunchpad();

    ledra::AppProcessor* getAppProcessor() const;
    juce::StandalonePluginHolder& getPluginHolder() const { return *pluginHolder; }

    /** The device choices, as the editor makes them. */
    ledra::DeviceControls& getDeviceControls() const { return *deviceChoices; }

    const WindowTick& getClock() const noexcept { return clockTick; }

    /** Closes the program's dialogs (setup guide, audio settings), if open. */
    static void closeDialogs();

    class ContentComponent;

private:
    void startLaunchpad (const juce::MidiDeviceInfo& remembered);
    void takeOverLaunchpad();
    void keepHouse();
    void followMode();
    void switchToDaw (ledra::AppProcessor& processor);
    void switchToAudio (ledra::AppProcessor& processor);
    void renderAudioTick();
    void renderDawTick();
    void devicesChecked (bool afterSleep);
    void openMcuPort (const juce::String& name);
    void closeMcuPort();

    MidiDevices& midiDevices;
    Clock clock;
    Clock suspendedClock;

    // Where the platform gives the window no vertical blank (Wine), its
    // repaints would otherwise wait for one forever.
    ledra::RepaintsWithoutVBlank repaintsWithoutVBlank {*this};

    // Built in this order, destroyed in reverse. The main settings outlive
    // the holder, which writes the device setup into them as it goes.
    DeviceWatch deviceWatch {midiDevices};
    LaunchpadOutput launchpadOutput {deviceWatch.launchpad};
    std::unique_ptr<juce::PropertiesFile> mainSettings;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<SettingsKeeper> settingsKeeper;
    std::vector<ledra::PendingMidiMessage> outboxScratch;
    ledra::McuMeterState mcuState;
    ledra::LedFrame dawFrame;
    McuPort mcuPort {midiDevices, mcuState, clock};
    std::unique_ptr<DeviceChoices> deviceChoices;
    juce::String lastLaunchpadId;
    int rateTicks = 0;
    int logCheckTicks = 0;
    bool launchpadReleased = false;
    bool dawModeActive = false;
    int mcuRetryGeneration = -1;
    WindowTick clockTick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppWindow)
};

/** Hosts the processor's editor and sizes itself to it. */
class AppWindow::ContentComponent : public juce::Component
{
public:
    ContentComponent (ledra::AppProcessor* processor, ledra::DeviceControls& devices);
    ~ContentComponent() override;

    void resized() override;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

private:
    ledra::AppProcessor* processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentComponent)
};
