#include "midi/JackClient.h"

#if JUCE_LINUX || JUCE_BSD

#include "platform/Log.h"

#include <chrono>
#include <thread>

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

JackClient::JackClient (const JackLibrary& library, juce::String nameToAsk, JackMidiPorts& portsToRun, std::function<void (const juce::String&)> forget)
    : jack (library),
      requestedName (std::move (nameToAsk)),
      ports (portsToRun),
      forgetPeer (std::move (forget)) {}

JackClient::~JackClient()
{
    const auto end = nowMs() + 500.0;

    while (client != nullptr && ! serverGone->load() && nowMs() < end && ! ports.outputsEmpty())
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

    jack.client_close (client); // no process callback runs after this
    client = nullptr;
    serverGone = nullptr;
    ports.forgetPorts (forgetPeer);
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

#endif
