#include "devices/LaunchpadIdentity.h"

#include <cstring>

namespace ledra
{

namespace
{
    bool isWordCharacter (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c);
    }

    /** Where the stem stands as a word of its own, followed by a space; -1 if nowhere. */
    int findStem (const juce::String& name, const char* stem)
    {
        const int length = (int) std::strlen (stem);

        for (int at = name.indexOf (stem); at >= 0; at = name.indexOf (at + 1, stem))
        {
            const bool startsWord = at == 0 || ! isWordCharacter (name[at - 1]);

            if (startsWord && name[at + length] == ' ')
                return at + length + 1;
        }

        return -1;
    }
} // namespace

PortIdentity identifyLaunchpadPort (const juce::String& portName)
{
    for (size_t m = 0; m < launchpadModels.size(); ++m)
    {
        const int rest = findStem (portName, launchpadModels[m].portStem);

        if (rest < 0)
            continue;

        // "MIDI", or what is left of it where ALSA cut the name.
        const auto port = portName.substring (rest);
        return {(int) m, port.startsWith ("MI")};
    }

    return {};
}

juce::String launchpadPortLabel (const juce::String& portName)
{
    const auto identity = identifyLaunchpadPort (portName);
    return identity.modelIndex >= 0 && identity.lightingPort ? portName + " (" + identity.model().name + ")" : portName;
}

} // namespace ledra
