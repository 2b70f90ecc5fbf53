#include "midi/MidiPortNames.h"

#include <cstring>

namespace ledra
{

namespace
{
    /** "(capture_1) " or "(playback_12) ": where the bridge's own name for a port starts. */
    int bridgePortStart (const juce::String& name)
    {
        for (const char* direction : {":(capture_", ":(playback_"})
        {
            const int at = name.lastIndexOf (direction);

            if (at < 0)
                continue;

            const auto rest = name.substring (at + (int) std::strlen (direction));
            const auto number = rest.initialSectionContainingOnly ("0123456789");

            if (number.isNotEmpty() && rest.substring (number.length()).startsWith (") "))
                return at + 1;
        }

        return -1;
    }

    /** " [28]" right after the client's name, as a2jmidid writes the ALSA client number. */
    juce::String withoutClientNumber (const juce::String& name)
    {
        const int open = name.indexOf (" [");

        if (open < 0)
            return name;

        const int close = name.indexOf (open, "]");

        if (close < 0)
            return name;

        const auto number = name.substring (open + 2, close);

        if (number.isEmpty() || ! number.containsOnly ("0123456789"))
            return name;

        return name.substring (0, open) + name.substring (close + 1);
    }
} // namespace

namespace
{
    /** The name with what says its direction taken out. */
    juce::String withoutDirection (const juce::String& name)
    {
        auto plain = name;

        // WinMM: "MIDIOUT2 (name)" / "MIDIIN2 (name)"
        for (const char* prefix : {"MIDIOUT", "MIDIIN"})
        {
            if (! plain.startsWith (prefix))
                continue;

            const auto rest = plain.substring ((int) std::strlen (prefix));
            const auto number = rest.initialSectionContainingOnly ("0123456789");

            if (rest.substring (number.length()).startsWith (" (") && rest.endsWithChar (')'))
                plain = rest.substring (number.length() + 2).dropLastCharacters (1);
        }

        // The bridges: "(playback)" / "(capture)", PipeWire's with a number
        plain = plain.replace ("(playback", "(side").replace ("(capture", "(side");

        // CoreMIDI, and JACK ports listed alone: "… In" / "… Out"
        for (const char* suffix : {" Out", " In", " out", " in"})
            if (plain.endsWith (suffix))
                return plain.dropLastCharacters ((int) std::strlen (suffix));

        return plain;
    }
} // namespace

bool isSameDevicePort (const juce::String& outputName, const juce::String& inputName)
{
    return outputName == inputName || (outputName.isNotEmpty() && withoutDirection (outputName) == withoutDirection (inputName));
}

juce::String stablePortName (const juce::String& portName)
{
    const int client = portName.indexOf (":");

    if (client < 0)
        return portName;

    // PipeWire's bridge: the client, then the card (whose long name holds the
    // USB path, itself with colons), then the bridge's name for the port.
    if (const int port = bridgePortStart (portName); port > client)
        return portName.substring (0, client + 1) + portName.substring (port);

    return withoutClientNumber (portName);
}

} // namespace ledra
