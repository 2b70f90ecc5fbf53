// Writes Ledra's settings as a user leaves them after a session in the
// window: the mode (and the style and peak hold), the MCU port (and its
// protocol) and the Launchpad chosen by name. The program's own classes write
// them, into the data folder of $HOME.
//   ledra_user_settings --mode audio|daw --mcu-port NAME --launchpad NAME [--protocol "Mackie Control"|HUI]
//                       [--style N] [--peak-hold on|off]
#include "platform/Log.h"
#include "platform/SettingsFiles.h"
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"

#include <cstdio>

using namespace ledra;

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String mode ("audio"), port, launchpad, protocol, style, peakHold;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (juce::CharPointer_UTF8 (argv[i + 1]));

        if (option == "--mode")
            mode = value;
        else if (option == "--mcu-port")
            port = value;
        else if (option == "--launchpad")
            launchpad = value;
        else if (option == "--protocol")
            protocol = value;
        else if (option == "--style")
            style = value;
        else if (option == "--peak-hold")
            peakHold = value;
        else
        {
            std::fprintf (stderr, "usage: %s --mode audio|daw --mcu-port NAME --launchpad NAME [--protocol \"Mackie Control\"|HUI] [--style N] [--peak-hold on|off]\n", argv[0]);
            return 2;
        }
    }

    ledra::AppProcessor processor;
    auto* modeParameter = processor.parameterState().getParameter (ledra::ParameterIds::mode);
    modeParameter->setValueNotifyingHost (modeParameter->convertTo0to1 (mode == "daw" ? 1.0f : 0.0f));

    if (style.isNotEmpty())
        processor.setIntParameter (ledra::ParameterIds::meterStyle, style.getIntValue());

    if (peakHold.isNotEmpty())
        processor.setIntParameter (ledra::ParameterIds::peakHold, peakHold == "on" ? 1 : 0);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::File (getDataFolder()).createDirectory();
    juce::PropertiesFile settings (settingsFileOptions (".settings"));
    settings.setValue ("filterState", state.toBase64Encoding());

    if (launchpad.isNotEmpty())
    {
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("defaultMidiOutput", launchpad);
        settings.setValue (audioSetupKey, &setup);
    }

    juce::PropertiesFile mcu (settingsFileOptions (".mcu"));
    mcu.setValue (mcuPortNameKey, port);

    if (protocol.isNotEmpty())
        mcu.setValue (dawProtocolKey, protocol);

    if (! settings.save() || ! mcu.save())
    {
        std::fprintf (stderr, "cannot write the settings\n");
        return 1;
    }

    return 0;
}
