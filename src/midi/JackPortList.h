#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackLibrary.h"
#include "midi/JackPortRegistry.h"

#include <vector>

namespace ledra
{

/** The MIDI ports of other JACK clients as the device lists show them. The
    inputs of other programs are outputs here, their outputs inputs. A
    client's ports "<stem> in" and "<stem> out" (or with "_" or "-") are one
    port pair, listed once as "<client>:<stem>". A port's identifier is its
    full name, and " #<n>" once it has gone away n times (see
    JackPortRegistry): the same across runs for a port that stays, new for a
    port registered again. */
class JackPortList
{
public:
    /** A port of another client as the lists show it. */
    struct Listed
    {
        juce::MidiDeviceInfo info;
        juce::String portName;
    };

    JackPortList (const JackLibrary& library, const JackPortRegistry& registry);

    /** Ports of other clients of one direction. */
    std::vector<Listed> list (jack_client_t* client, bool othersInputs);

    /** The listed port with this identifier; empty when none. */
    Listed find (jack_client_t* client, const juce::String& identifier, bool othersInputs);

    /** The identifier of a port of this full name, as it is now. */
    juce::String identifierOf (const juce::String& portName) const;

    /** "<client>:<stem>" for one port of a pair, the port's own name otherwise. */
    static juce::String displayName (const juce::String& portName, bool isInput, const juce::StringArray& oppositePorts);

    static juce::Array<juce::MidiDeviceInfo> infos (const std::vector<Listed>& listed);

private:
    void collect (jack_client_t* client, unsigned long flags, juce::StringArray& names);

    const JackLibrary& jack;
    const JackPortRegistry& registry;
};

} // namespace ledra

#endif
