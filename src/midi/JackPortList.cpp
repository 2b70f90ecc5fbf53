#include "midi/JackPortList.h"

namespace ledra
{

#if JUCE_LINUX || JUCE_BSD

JackPortList::JackPortList (const JackLibrary& library, const JackPortRegistry& portRegistry)
    : jack (library),
      registry (portRegistry)
{
}

juce::String JackPortList::displayName (const juce::String& portName, bool isInput, const juce::StringArray& oppositePorts)
{
    static const char* const separators[] = {" ", "_", "-"};
    const juce::String mine (isInput ? "in" : "out"), theirs (isInput ? "out" : "in");

    for (const char* separator : separators)
    {
        const auto suffix = separator + mine;

        if (! portName.endsWithIgnoreCase (suffix) || portName.length() <= suffix.length())
            continue;

        const auto stem = portName.dropLastCharacters (suffix.length());

        for (const auto& other : oppositePorts)
            if (other.equalsIgnoreCase (stem + separator + theirs))
                return stem;
    }

    return portName;
}

juce::String JackPortList::identifierOf (const juce::String& portName) const
{
    const int generation = registry.generation (portName);
    return generation == 0 ? portName : portName + " #" + juce::String (generation);
}

void JackPortList::collect (jack_client_t* client, unsigned long flags, juce::StringArray& names)
{
    if (const char** found = jack.get_ports (client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags))
    {
        for (auto** p = found; *p != nullptr; ++p)
        {
            auto* port = jack.port_by_name (client, *p);

            if (port != nullptr && ! jack.port_is_mine (client, port))
                names.add (juce::String::fromUTF8 (*p));
        }

        jack.free (found);
    }
}

std::vector<JackPortList::Listed> JackPortList::list (jack_client_t* client, bool othersInputs)
{
    std::vector<Listed> result;
    juce::StringArray ins, outs;
    collect (client, JackPortIsInput, ins);
    collect (client, JackPortIsOutput, outs);

    for (const auto& name : othersInputs ? ins : outs)
        result.push_back ({{displayName (name, othersInputs, othersInputs ? outs : ins), identifierOf (name)}, name});

    return result;
}

JackPortList::Listed JackPortList::find (jack_client_t* client, const juce::String& identifier, bool othersInputs)
{
    for (auto& entry : list (client, othersInputs))
        if (entry.info.identifier == identifier)
            return entry;

    return {};
}

juce::Array<juce::MidiDeviceInfo> JackPortList::infos (const std::vector<Listed>& listed)
{
    juce::Array<juce::MidiDeviceInfo> result;

    for (const auto& entry : listed)
        result.add (entry.info);

    return result;
}

#endif

} // namespace ledra
