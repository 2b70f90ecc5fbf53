#include "midi/StoredDefaultOutput.h"

namespace ledra
{

namespace
{
    const char* const nameAttribute = "defaultMidiOutput";
    const char* const identifierAttribute = "defaultMidiOutputDevice";
} // namespace

juce::MidiDeviceInfo storedDefaultOutput (const juce::XmlElement* setup)
{
    if (setup == nullptr)
        return {};

    return {setup->getStringAttribute (nameAttribute), setup->getStringAttribute (identifierAttribute)};
}

void storeDefaultOutput (juce::XmlElement& setup, const juce::MidiDeviceInfo& output)
{
    if (output.name.isEmpty() && output.identifier.isEmpty())
    {
        setup.removeAttribute (nameAttribute);
        setup.removeAttribute (identifierAttribute);
        return;
    }

    setup.setAttribute (nameAttribute, output.name);
    setup.setAttribute (identifierAttribute, output.identifier);
}

} // namespace ledra
