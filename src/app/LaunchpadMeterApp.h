#pragma once

#include "app/AppWindow.h"
#include "midi/MidiSystem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ledra
{

/** The application: opens the log first and closes it last, arms the crash
    report and the quit watchdog, owns the main window, and quits the same
    way whoever asks (the close button, a signal, the display gone), within
    the watchdog's bound. */
class LaunchpadMeterApp : public juce::JUCEApplication
{
public:
    LaunchpadMeterApp();
    ~LaunchpadMeterApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    std::unique_ptr<juce::FileLogger> logger;
    MidiSystem midi;
    std::unique_ptr<AppWindow> mainWindow;
};

} // namespace ledra
