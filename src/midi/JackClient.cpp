#include "midi/JackClient.h"

#if JUCE_LINUX || JUCE_BSD

#include "platform/Log.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace ledra
{

namespace
{
    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }
} // namespace

JackClient::JackClient (const JackLibrary& library, juce::String nameToAsk, JackMidiPorts& portsToRun, JackPortRegistry& portRegistry)
    : jack (library),
      requestedName (std::move (nameToAsk)),
      ports (portsToRun),
      registry (portRegistry) {}

JackClient::~JackClient()
{
    close();
}

void JackClient::shutDown()
{
    const auto end = nowMs() + 500.0;

    // A server that does not answer takes nothing from the rings either.
    while (client != nullptr && ! serverGone->load() && calls.isAnswering() && nowMs() < end && ! ports.outputsEmpty())
        std::this_thread::sleep_for (std::chrono::milliseconds (2));

    close();
}

bool JackClient::open()
{
    jack_status_t status {};
    client = jack.client_open (requestedName.toRawUTF8(), JackNoStartServer, &status);

    if (client == nullptr)
        return false;

    name = juce::String::fromUTF8 (jack.get_client_name (client));
    registry.watch (client);
    ports.registerPorts (client);

    // A late word from a previous server must not end this connection.
    connections.push_back (std::make_unique<std::atomic<bool>> (false));
    serverGone = connections.back().get();
    jack.set_process_callback (client, process, &ports);
    jack.on_shutdown (client, serverStopped, serverGone);

    if (jack.activate (client) != 0)
    {
        close();
        return false;
    }

    ports.startDelivery();
    return true;
}

void JackClient::close()
{
    if (client == nullptr)
        return;

    // No process callback runs once it returns; a stopped server may keep it waiting.
    auto* closing = client;
    const auto& library = jack;
    closedWithinDeadline = calls.run ([&library, closing] { library.client_close (closing); });

    if (! closedWithinDeadline)
        logLine ("JACK server not answering: its client left to close when it answers");

    client = nullptr;
    serverGone = nullptr;
    ports.forgetPorts (registry);
}

void JackClient::sayNotAnswering (const char* what)
{
    if (saidNotAnswering)
        return;

    saidNotAnswering = true;
    logLine (juce::String ("JACK server not answering: ") + what + " given up after " + juce::String (JackServerCalls::deadlineMs) + " ms");
}

bool JackClient::connect (const juce::String& source, const juce::String& destination)
{
    if (client == nullptr)
        return false;

    auto* connecting = client;
    const auto& library = jack;
    int result = -1;

    if (! calls.runForResult ([&library, connecting, source, destination] { return library.connect (connecting, source.toRawUTF8(), destination.toRawUTF8()); }, result))
    {
        sayNotAnswering ("a connection");
        return false;
    }

    saidNotAnswering = false;
    return result == 0 || result == EEXIST;
}

void JackClient::disconnect (jack_port_t* port)
{
    if (client == nullptr || port == nullptr || quitting)
        return;

    auto* disconnecting = client;
    const auto& library = jack;

    if (! calls.run ([&library, disconnecting, port] { library.port_disconnect (disconnecting, port); }))
        sayNotAnswering ("a disconnection");
}

bool JackClient::ensure()
{
    if (client != nullptr && serverGone->load())
    {
        logLine ("JACK server stopped: its MIDI ports are gone until a server runs again");
        close();
        lastAttemptMs = nowMs();
    }

    if (client != nullptr)
        return true;

    if (nowMs() - lastAttemptMs < 1000.0)
        return false;

    lastAttemptMs = nowMs();

    if (! open())
        return false;

    logLine ("JACK server running again: its MIDI ports are listed");
    return true;
}

int JackClient::process (jack_nframes_t frames, void* arg)
{
    static_cast<JackMidiPorts*> (arg)->process (frames);
    return 0;
}

void JackClient::serverStopped (void* arg)
{
    static_cast<std::atomic<bool>*> (arg)->store (true);
}

} // namespace ledra

#endif
