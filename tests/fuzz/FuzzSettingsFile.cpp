// Arbitrary bytes as the main settings file and as the MCU settings file:
// they are read the way the program reads them at start (the device setup,
// the mute flag, the processor state, the port name). Nothing crashes and no
// parameter leaves its range.
#include "platform/Log.h"
#include "platform/SettingsFiles.h"
#include "processor/AppProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

using namespace ledra;

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const bool homeSet = [] {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("ledra-fuzz-home-" + juce::String ((int) getpid()));
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        return true;
    }();
    // Made once and never destroyed: JUCE's own statics may go first at exit.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new ledra::AppProcessor();
    juce::ignoreUnused (initialiser);
    juce::ignoreUnused (homeSet);

    for (const char* suffix : {".settings", ".mcu"})
    {
        const auto options = settingsFileOptions (suffix);
        const auto file = options.getDefaultFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithData (data, size);

        auto settingsFile = openSettingsFile (suffix).file;
        auto& settings = *settingsFile;
        auto setup = settings.getXmlValue ("audioSetup");
        juce::ignoreUnused (settings.getBoolValue ("shouldMuteInput", true));

        juce::MemoryBlock state;

        if (state.fromBase64Encoding (settings.getValue ("filterState")) && state.getSize() > 0)
            processor.setStateInformation (state.getData(), (int) state.getSize());

        const auto portName = settings.getValue ("mcuPortName", {});
        check (portName.length() <= (int) size);
        settingsFile.reset();
        file.deleteFile();
        for (const auto& kept : file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, file.getFileName() + ".unreadable*"))
            kept.deleteRecursively();
    }

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const float raw = processor.parameterState().getRawParameterValue (ranged->getParameterID())->load();
        check (std::isfinite (raw));
        check (raw >= ranged->getNormalisableRange().start && raw <= ranged->getNormalisableRange().end);
    }

    return 0;
}
