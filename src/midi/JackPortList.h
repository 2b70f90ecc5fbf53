#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackLibrary.h"
#include "midi/JackMidiPorts.h"

#include <map>
#include <vector>

/** The MIDI ports of other JACK clients as the device lists show them. The
    inputs of other programs are outputs here, their outputs inputs. A
    client's ports "<stem> in" and "<stem> out" (or with "_" or "-") are one
    port pair, listed once as "<client>:<stem>". A port's identifier is its
    JACK UUID and how many times a connection to it was lost: JACK may give a
    port registered again (a device replugged, a DAW restarted) its old UUID,
    but never its connections, so a lost connection makes it a new device. */
class JackPortList
{
public:
    /** A port of another client as the lists show it. */
    struct Listed
    {
        juce::MidiDeviceInfo info;
        juce::String portName;
    };

    explicit JackPortList (const JackLibrary& library);

    /** Ports of other clients of one direction, after checking that this
        client's connections still stand. */
    std::vector<Listed> list (jack_client_t* client, bool othersInputs, JackMidiPorts& ports);

    /** The listed port with this identifier; empty when none. */
    Listed find (jack_client_t* client, const juce::String& identifier, bool othersInputs, JackMidiPorts& ports);

    /** A port this client was connected to went away with the connection. */
    void forget (const juce::String& peer) { ++epochs[peer]; }

    /** "<client>:<stem>" for one port of a pair, the port's own name otherwise. */
    static juce::String displayName (const juce::String& portName, bool isInput, const juce::StringArray& oppositePorts);

    static juce::Array<juce::MidiDeviceInfo> infos (const std::vector<Listed>& listed);

private:
    void checkConnections (JackMidiPorts& ports);
    void collect (jack_client_t* client, unsigned long flags, juce::StringArray& names);
    juce::String identifierOf (jack_port_t* port, const juce::String& name);

    const JackLibrary& jack;
    std::map<juce::String, int> epochs; // per port name: times it went away under a connection
};

#endif
