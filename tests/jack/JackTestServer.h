#pragma once

#include "midi/MessageRing.h"

#include <juce_core/juce_core.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <sys/types.h>

#include <array>
#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace jacktest
{

/** A JACK server of this test process's own (dummy driver, 48 kHz, 256
    frames unless told), named so that no other run meets it; clients of
    this process reach it through JACK_DEFAULT_SERVER. With
    LEDRA_JACK_KIND=pipewire it is a private PipeWire and WirePlumber instead
    (tests/scripts/private_pipewire.sh), reached through its runtime folder;
    the process must then have been started with PipeWire's libjack (the
    test command's PipeWire stage does that). */
class Server
{
public:
    explicit Server (int periodFrames = 256);
    ~Server();

    /** Starts it (again); false when three fresh starts did not answer
        within 10 s each. */
    bool start();
    void stop();

    /** Ends jackd as a crash would (SIGKILL): nothing of it is cleaned up. */
    void crash();

    pid_t processId() const { return pid; }

    /** Holds the server still (no process cycles), and lets it go on. */
    void pause();
    void resume();

    const std::string& name() const { return serverName; }

    /** True when this is PipeWire, not jackd2. */
    static bool isPipeWire();

private:
    bool startOnce();
    bool startPipeWire();
    std::string logPath() const;

    std::string serverName;
    int period;
    pid_t pid = -1;
    std::string pipewireDir;
};

/** Another program on the server: MIDI ports it registers, what arrives at
    its inputs and what it sends from its outputs, in whole messages. */
class Peer
{
public:
    explicit Peer (const std::string& clientName);
    ~Peer();

    bool isConnected() const { return client != nullptr; }

    void addInput (const std::string& port);
    void addOutput (const std::string& port);
    void removePort (const std::string& port);

    /** Queues a message on an output port; it goes out in the first cycle
        in which the port is connected. */
    void send (const std::string& port, const std::vector<juce::uint8>& bytes);

    /** What arrived at an input port so far, oldest first. */
    std::vector<std::vector<juce::uint8>> received (const std::string& port);

    /** Waits (a failure detector, not a pace) until an input has this many messages. */
    bool waitForMessages (const std::string& port, size_t count, int timeoutMs = 10000);

    /** Messages sent on an output port that the server could not carry:
        larger than a port buffer holds (PipeWire's is 4 bytes a frame of
        the period, jackd2's 32 KB), so dropped, as a JACK program's failed
        write is. */
    int unsendable (const std::string& port);

    /** Waits (a failure detector, not a pace) until this peer's process
        callback has run this many more times. */
    void waitCycles (int count);

    /** Number of connections of one of this peer's ports. */
    int connections (const std::string& port);

    /** Removes a connection between two ports of any clients, as a patchbay
        does; false when JACK refused. */
    bool disconnect (const std::string& source, const std::string& destination);
    bool connect (const std::string& source, const std::string& destination);

private:
    static int process (jack_nframes_t frames, void* arg);

    struct Slot
    {
        std::atomic<jack_port_t*> port {nullptr};
        bool input = false;
        std::string name;
        ledra::MessageRing ring {1 << 16}; // inputs: what arrived; outputs: what to send
        std::atomic<int> unsendable {0};
        int connectedCycles = 0; // process thread only
    };

    static constexpr int settleCycles = 4;

    Slot* find (const std::string& name);
    void add (const std::string& name, bool input);

    jack_client_t* client = nullptr;
    std::array<Slot, 8> slots;
    std::atomic<long> cycles {0};
    std::map<std::string, std::vector<std::vector<juce::uint8>>> arrived;
};

} // namespace jacktest
