#include "midi/JackPortList.h"

#if JUCE_LINUX || JUCE_BSD

JackPortList::JackPortList (const JackLibrary& library)
    : jack (library) {}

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

void JackPortList::checkConnections (JackMidiPorts& ports)
{
    // A port that went away drops its connections, and JACK may give a port
    // registered again its old UUID: a connection found missing makes that
    // port a new device, as a replugged one is.
    const auto check = [this] (jack_port_t* port, juce::String& peer) {
        if (port != nullptr && peer.isNotEmpty() && ! jack.port_connected_to (port, peer.toRawUTF8()))
        {
            forget (peer);
            peer.clear();
        }
    };

    for (auto& slot : ports.inputs)
        check (slot.port.load(), slot.peer);

    for (auto& slot : ports.outputs)
        check (slot.port.load(), slot.peer);
}

juce::String JackPortList::identifierOf (jack_port_t* port, const juce::String& name)
{
    return juce::String ((juce::uint64) jack.port_uuid (port)) + "." + juce::String (epochs[name]);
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

std::vector<JackPortList::Listed> JackPortList::list (jack_client_t* client, bool othersInputs, JackMidiPorts& ports)
{
    std::vector<Listed> result;
    checkConnections (ports);

    juce::StringArray ins, outs;
    collect (client, JackPortIsInput, ins);
    collect (client, JackPortIsOutput, outs);

    for (const auto& name : othersInputs ? ins : outs)
    {
        auto* port = jack.port_by_name (client, name.toRawUTF8());

        if (port == nullptr)
            continue;

        result.push_back ({{displayName (name, othersInputs, othersInputs ? outs : ins), identifierOf (port, name)}, name});
    }

    return result;
}

JackPortList::Listed JackPortList::find (jack_client_t* client, const juce::String& identifier, bool othersInputs, JackMidiPorts& ports)
{
    for (auto& entry : list (client, othersInputs, ports))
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
