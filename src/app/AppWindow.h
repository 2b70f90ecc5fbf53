#pragma once

#include "app/DeviceChoices.h"
#include "app/SettingsKeeper.h"
#include "engine/DeviceEngine.h"
#include "midi/MidiDevices.h"
#include "platform/WindowTick.h"
#include "ui/RepaintsWithoutVBlank.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The standalone holder needs the audio utilities and the plugin client first.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace ledra
{

class AppEditor;
class AppProcessor;

/** The main window: it hosts the processor and its editor, keeps the
    musician's choices on disk, makes the device engine and ticks it every
    8 ms, and forwards the quit to it. */
class AppWindow : public juce::DocumentWindow
{
public:
    /** Milliseconds. */
    using Clock = DeviceEngine::Clock;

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

    explicit AppWindow (MidiDevices& devices);
    AppWindow (MidiDevices& devices, Time time);
    ~AppWindow() override;

    void closeButtonPressed() override;

    /** One tick of the 8 ms clock. */
    void timerCallback();

    /** Ticks between looks at whether the window is shown (minimised, hidden). */
    static constexpr int shownCheckTicks = 32;

    /** Gives the Launchpad back (blank, Live mode) and stops the device side. Runs once. */
    void releaseLaunchpad();

    AppProcessor* getAppProcessor() const;
    juce::StandalonePluginHolder& getPluginHolder() const { return *pluginHolder; }

    /** The devices' side, as the window runs it. */
    DeviceEngine& getEngine() const { return *engine; }

    /** The device choices, as the editor makes them. */
    DeviceControls& getDeviceControls() const { return *deviceChoices; }

    const WindowTick& getClock() const noexcept { return clockTick; }

    /** Closes the program's dialogs (setup guide, audio settings), if open. */
    static void closeDialogs();

    class ContentComponent;

private:
    MidiDevices& midiDevices;

    // Where the platform gives the window no vertical blank (Wine), its
    // repaints would otherwise wait for one forever.
    RepaintsWithoutVBlank repaintsWithoutVBlank {*this};

    // Built in this order, destroyed in reverse. The main settings outlive
    // the holder, which writes the device setup into them as it goes.
    std::unique_ptr<juce::PropertiesFile> mainSettings;
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<DeviceEngine> engine;
    std::unique_ptr<SettingsKeeper> settingsKeeper;
    std::unique_ptr<DeviceChoices> deviceChoices;
    bool launchpadReleased = false;
    AppEditor* shownEditor = nullptr; // the content's, for the tick
    std::uint64_t lastMovement = 0;
    int ticksSinceShownCheck = 0;

    /** Wakes the editor when a picture it shows moved, and tells it whether
        the window is shown. */
    void followEditor();
    WindowTick clockTick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppWindow)
};

/** Hosts the processor's editor and sizes itself to it. */
class AppWindow::ContentComponent : public juce::Component
{
public:
    ContentComponent (AppProcessor* processor, DeviceControls& devices);
    ~ContentComponent() override;

    void resized() override;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

private:
    AppProcessor* processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentComponent)
};

} // namespace ledra
