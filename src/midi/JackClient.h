#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackLibrary.h"
#include "midi/JackMidiPorts.h"
#include "midi/JackPortRegistry.h"
#include "midi/JackServerCalls.h"

#include <atomic>
#include <memory>
#include <vector>

namespace ledra
{

/** The connection to the JACK server: opened at start, noticed when the
    server stops, and opened again about once a second while it is away.
    Each connection registers this client's ports, runs their process cycle
    and has the registry follow the other ports. What waits for the server
    (connecting, disconnecting, closing) waits at most a few seconds: a
    stuck server cannot hold up the program. Message thread only, but for
    the server's own callbacks. */
class JackClient
{
public:
    JackClient (const JackLibrary& library, juce::String name, JackMidiPorts& ports, JackPortRegistry& registry);

    ~JackClient();

    /** Lets what was sent last (the Launchpad given back) go out, then closes. */
    void shutDown();

    /** False when the last close did not finish in time: the server may still
        call into the ports, which must then outlive everything. */
    bool closedInTime() const noexcept { return closedWithinDeadline; }

    /** Connects to a running server; false when none runs. */
    bool open();

    /** On every use: notices a stopped server and tries a new one about once
        a second. True while connected. */
    bool ensure();

    jack_client_t* handle() const noexcept { return client; }

    /** Connects two ports by name; false when it failed or the server did not answer. */
    bool connect (const juce::String& source, const juce::String& destination);

    /** Removes the connections of one of this client's ports; nothing once
        the program quits. */
    void disconnect (jack_port_t* port);

    /** The program is quitting: the client's close removes every connection,
        so no disconnection waits on a busy server before it. */
    void leaveConnectionsToClose() noexcept { quitting = true; }

    /** The name the server gave this client. */
    const juce::String& ownName() const noexcept { return name; }

private:
    void close();
    void sayNotAnswering (const char* what);

    static int process (jack_nframes_t frames, void* arg);
    static void serverStopped (void* arg);

    const JackLibrary& jack;
    const juce::String requestedName;
    JackMidiPorts& ports;
    JackPortRegistry& registry;
    JackServerCalls calls;
    bool closedWithinDeadline = true;
    bool saidNotAnswering = false;
    bool quitting = false;
    juce::String name;
    jack_client_t* client = nullptr;
    std::atomic<bool>* serverGone = nullptr;                     // this connection's flag
    std::vector<std::unique_ptr<std::atomic<bool>>> connections; // one per server met
    double lastAttemptMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (JackClient)
};

} // namespace ledra

#endif
