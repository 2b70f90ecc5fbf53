#include "app/LaunchpadMeterApp.h"

#include "platform/Log.h"
#include "platform/MidiRing.h"
#include "platform/SystemDescription.h"

LaunchpadMeterApp::LaunchpadMeterApp() = default;

LaunchpadMeterApp::~LaunchpadMeterApp() = default;

const juce::String LaunchpadMeterApp::getApplicationName()
{
    return "Ledra: Launchpad Mini MK3";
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
    logger = std::make_unique<TrimmableFileLogger> (getLogFile(), "=== Ledra Launchpad Mini MK3 started ===", 131072);
    juce::Logger::setCurrentLogger (logger.get());

    juce::SystemStats::setApplicationCrashHandler (onFatalCrash);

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
}

void LaunchpadMeterApp::shutdown()
{
    logLine ("=== Shutdown ===");
    mainWindow.reset();
    juce::Logger::setCurrentLogger (nullptr);
}

void LaunchpadMeterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->releaseLaunchpad();

    quit();
}
