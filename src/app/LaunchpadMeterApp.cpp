#include "app/LaunchpadMeterApp.h"

#include "platform/CrashReport.h"
#include "platform/Log.h"
#include "platform/ProductName.h"
#include "platform/QuitRequests.h"
#include "platform/QuitWatchdog.h"
#include "platform/SystemDescription.h"

namespace ledra
{

LaunchpadMeterApp::LaunchpadMeterApp() = default;

LaunchpadMeterApp::~LaunchpadMeterApp() = default;

const juce::String LaunchpadMeterApp::getApplicationName()
{
    return product::title;
}

const juce::String LaunchpadMeterApp::getApplicationVersion()
{
    return JucePlugin_VersionString; // the project's version, from CMakeLists.txt
}

bool LaunchpadMeterApp::moreThanOneInstanceAllowed()
{
    return false;
}

void LaunchpadMeterApp::initialise (const juce::String&)
{
    logger = std::make_unique<TrimmableFileLogger> (getLogFile(), "=== " + juce::String (product::fileStem) + " started ===", 131072);
    juce::Logger::setCurrentLogger (logger.get());

    armCrashReport();
    prepareQuitWatchdog();

    logLine ("Version: " + getApplicationVersion());
    logLine ("OS:      " + describeOperatingSystem());
    logLine ("CPU:     " + juce::SystemStats::getCpuModel() + ", " + juce::String (juce::SystemStats::getNumCpus()) + " cores");
    logLine ("Memory:  " + juce::String (juce::SystemStats::getMemorySizeInMegabytes()) + " MB");

    if (midi.devices == nullptr)
    {
        midi = MidiSystem::choose();
        logLine (midi.description);
    }

    mainWindow.reset();
    mainWindow = std::make_unique<AppWindow> (*midi.devices);

    logLine ("Window created, MIDI device: " + midi.devices->getDefaultOutputIdentifier());

    // A logout, a shutdown of the computer, kill or Ctrl-C: as the close button.
    watchQuitRequests ([this] (const char* why) {
        logLine (juce::String ("Quit requested: ") + why);
        systemRequestedQuit();
    });
}

void LaunchpadMeterApp::shutdown()
{
    // Every step below may wait on another process; together they are bounded.
    startQuitWatchdog();

    if (midi.devices != nullptr)
        midi.devices->quitting();

    quitStep ("closing the window (the Launchpad, the settings)");
    mainWindow.reset();
    quitStep ("closing the MIDI devices");
    midi.devices.reset();
    midi.juceMidi.reset();
    quitStep ("closing the log");
    logLine ("=== Shutdown ===");
    juce::Logger::setCurrentLogger (nullptr);
}

void LaunchpadMeterApp::systemRequestedQuit()
{
    startQuitWatchdog();
    quitStep ("giving the Launchpad back");

    if (midi.devices != nullptr)
        midi.devices->quitting();

    if (mainWindow != nullptr)
        mainWindow->releaseLaunchpad();

    quit();
}

} // namespace ledra
