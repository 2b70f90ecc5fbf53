#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackLibrary.h"

#include <map>
#include <mutex>
#include <vector>

namespace ledra
{

/** How often each port went away since the program started, as JACK's
    registration callback tells it. A port is known by its full name and
    this count: a port registered again under its name (a device replugged,
    a DAW restarted) is a new device, however fast it came back and
    whatever UUID the server gives it (jackd2 hands a freed UUID to the
    next port; PipeWire gives a new one each time; both start again after
    a restart). */
class JackPortRegistry
{
public:
    explicit JackPortRegistry (const JackLibrary& library);

    /** Starts recording a client's registration events; before it is activated. */
    void watch (jack_client_t* client);

    /** Message thread: takes in what the callback recorded since the last call. */
    void update();

    /** Times a port of this name went away; message thread. */
    int generation (const juce::String& name) const;

    /** A port whose connection went with its server counts as gone. */
    void forget (const juce::String& name) { ++generations[name]; }

private:
    static void portRegistered (jack_port_id_t port, int registered, void* arg);
    juce::String nameOf (jack_port_id_t port) const;

    const JackLibrary& jack;

    // JACK's notification thread writes these, the message thread takes them.
    std::mutex lock;
    jack_client_t* client = nullptr;
    std::map<jack_port_id_t, juce::String> names; // ids are reused: kept from registration
    std::vector<juce::String> gone;

    std::map<juce::String, int> generations; // message thread only

    JUCE_DECLARE_NON_COPYABLE (JackPortRegistry)
};

} // namespace ledra

#endif
