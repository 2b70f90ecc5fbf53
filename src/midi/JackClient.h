#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD

#include "midi/JackLibrary.h"
#include "midi/JackMidiPorts.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The connection to the JACK server: opened at start, noticed when the
    server stops, and opened again about once a second while it is away.
    Each connection registers this client's ports and runs their process
    cycle. Message thread only, but for the server's own callbacks. */
class JackClient
{
public:
    /** forgetPeer is told of every port this client was connected to when a
        connection ends: the connection went with it. */
    JackClient (const JackLibrary& library, juce::String name, JackMidiPorts& ports, std::function<void (const juce::String& peer)> forgetPeer);

    /** Lets what was sent last (the Launchpad given back) go out, then closes. */
    ~JackClient();

    /** Connects to a running server; false when none runs. */
    bool open();

    /** On every use: notices a stopped server and tries a new one about once
        a second. True while connected. */
    bool ensure();

    jack_client_t* handle() const noexcept { return client; }

    /** The name the server gave this client. */
    const juce::String& ownName() const noexcept { return name; }

private:
    void close();

    static int process (jack_nframes_t frames, void* arg);
    static void serverStopped (void* arg);

    const JackLibrary& jack;
    const juce::String requestedName;
    JackMidiPorts& ports;
    std::function<void (const juce::String&)> forgetPeer;
    juce::String name;
    jack_client_t* client = nullptr;
    std::atomic<bool>* serverGone = nullptr;                     // this connection's flag
    std::vector<std::unique_ptr<std::atomic<bool>>> connections; // one per server met
    double lastAttemptMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (JackClient)
};

#endif
