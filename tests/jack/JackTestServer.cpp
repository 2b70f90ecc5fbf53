#include "JackTestServer.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ledra;

extern char** environ;

namespace jacktest
{

namespace
{
    int serversStarted = 0;
}

Server::Server (int periodFrames)
    : serverName ("ledra-test-" + std::to_string (getpid()) + "-" + std::to_string (++serversStarted)),
      period (periodFrames)
{
    setenv ("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
}

Server::~Server()
{
    stop();
    std::remove (logPath().c_str());
}

bool Server::isPipeWire()
{
    const char* kind = std::getenv ("LEDRA_JACK_KIND");
    return kind != nullptr && std::string (kind) == "pipewire";
}

bool Server::startPipeWire()
{
    pipewireDir = (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName() + "/" + juce::String (serverName) + "-pw").toStdString();
    const std::string script = LEDRA_TEST_SCRIPTS "/private_pipewire.sh";

    if (std::system (("'" + script + "' start '" + pipewireDir + "' >'" + logPath() + "' 2>&1").c_str()) != 0)
        return false;

    const auto run = pipewireDir + "/run";
    setenv ("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv ("PIPEWIRE_RUNTIME_DIR", run.c_str(), 1);
    setenv ("PIPEWIRE_QUANTUM", (std::to_string (period) + "/48000").c_str(), 1);

    if (auto* pids = std::fopen ((pipewireDir + "/pids").c_str(), "r"))
    {
        int found = -1;

        if (std::fscanf (pids, "%d", &found) == 1)
            pid = (pid_t) found;

        std::fclose (pids);
    }

    return pid > 0;
}

bool Server::start()
{
    // jackd now and then fails to come up on a loaded machine (its own
    // start, not ours): say why, and try again with a fresh process.
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        if (startOnce())
            return true;

        const auto said = juce::File (logPath()).loadFileAsString();
        std::fprintf (stderr, "jackd %s did not come up (attempt %d): %s\n", serverName.c_str(), attempt, said.toRawUTF8());
        stop();
    }

    return false;
}

std::string Server::logPath() const
{
    return (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName() + "/" + juce::String (serverName) + ".log").toStdString();
}

bool Server::startOnce()
{
    stop();

    if (isPipeWire())
        return startPipeWire();

    std::vector<std::string> args {"jackd", "-n", serverName, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", std::to_string (period)};
    std::vector<char*> argv;

    for (auto& a : args)
        argv.push_back (a.data());

    argv.push_back (nullptr);
    const auto log = logPath();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    const int result = posix_spawnp (&pid, "jackd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    if (result != 0)
    {
        pid = -1;
        return false;
    }

    const auto wait = "jack_wait -s '" + serverName + "' -w -t 10 >/dev/null 2>&1";
    return std::system (wait.c_str()) == 0;
}

void Server::crash()
{
    if (pid <= 0 || ! pipewireDir.empty())
        return;

    kill (pid, SIGKILL);
    int status = 0;
    waitpid (pid, &status, 0);
    pid = -1;
}

void Server::stop()
{
    if (! pipewireDir.empty())
    {
        const std::string script = LEDRA_TEST_SCRIPTS "/private_pipewire.sh";
        std::system (("'" + script + "' stop '" + pipewireDir + "'").c_str());
        pipewireDir.clear();
        pid = -1;
        return;
    }

    if (pid <= 0)
        return;

    kill (pid, SIGCONT);
    kill (pid, SIGTERM);
    int status = 0;
    waitpid (pid, &status, 0);
    pid = -1;
}

void Server::pause()
{
    if (pid > 0)
        kill (pid, SIGSTOP);
}

void Server::resume()
{
    if (pid > 0)
        kill (pid, SIGCONT);
}

//==============================================================================
Peer::Peer (const std::string& clientName)
{
    jack_status_t status {};
    client = jack_client_open (clientName.c_str(), JackNoStartServer, &status);

    if (client == nullptr)
        return;

    jack_set_process_callback (client, process, this);
    jack_activate (client);
}

Peer::~Peer()
{
    if (client != nullptr)
        jack_client_close (client);
}

Peer::Slot* Peer::find (const std::string& name)
{
    for (auto& slot : slots)
        if (slot.port.load() != nullptr && slot.name == name)
            return &slot;

    return nullptr;
}

void Peer::add (const std::string& name, bool input)
{
    for (auto& slot : slots)
    {
        if (slot.port.load() != nullptr)
            continue;

        slot.name = name;
        slot.input = input;
        slot.port = jack_port_register (client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, input ? JackPortIsInput : JackPortIsOutput, 0);
        return;
    }
}

void Peer::addInput (const std::string& name)
{
    add (name, true);
}

void Peer::addOutput (const std::string& name)
{
    add (name, false);
}

void Peer::waitCycles (int count)
{
    const long target = cycles.load() + count;
    const auto end = juce::Time::getMillisecondCounter() + 5000;

    while (cycles.load() < target && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (1);
}

void Peer::removePort (const std::string& name)
{
    if (auto* slot = find (name))
    {
        auto* port = slot->port.exchange (nullptr);
        waitCycles (2); // no cycle uses the port any more
        jack_port_unregister (client, port);

        std::vector<juce::uint8> scratch (4096);
        std::uint32_t tag = 0;

        while (slot->ring.peek (tag, scratch.data(), (std::uint32_t) scratch.size()) != 0)
            slot->ring.drop();
    }
}

void Peer::send (const std::string& name, const std::vector<juce::uint8>& bytes)
{
    if (auto* slot = find (name))
        slot->ring.push (0, bytes.data(), (std::uint32_t) bytes.size());
}

std::vector<std::vector<juce::uint8>> Peer::received (const std::string& name)
{
    if (auto* slot = find (name))
    {
        std::vector<juce::uint8> bytes (4096);
        std::uint32_t tag = 0;

        while (const auto size = slot->ring.peek (tag, bytes.data(), (std::uint32_t) bytes.size()))
        {
            arrived[name].emplace_back (bytes.begin(), bytes.begin() + std::min<size_t> (size, bytes.size()));
            slot->ring.drop();
        }
    }

    return arrived[name];
}

bool Peer::waitForMessages (const std::string& name, size_t count, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (received (name).size() < count)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (2);
    }

    return true;
}

int Peer::unsendable (const std::string& name)
{
    auto* slot = find (name);
    return slot != nullptr ? slot->unsendable.load() : 0;
}

int Peer::connections (const std::string& name)
{
    auto* slot = find (name);
    return slot != nullptr ? jack_port_connected (slot->port.load()) : 0;
}

bool Peer::disconnect (const std::string& source, const std::string& destination)
{
    return client != nullptr && jack_disconnect (client, source.c_str(), destination.c_str()) == 0;
}

bool Peer::connect (const std::string& source, const std::string& destination)
{
    return client != nullptr && jack_connect (client, source.c_str(), destination.c_str()) == 0;
}

int Peer::process (jack_nframes_t frames, void* arg)
{
    auto& peer = *static_cast<Peer*> (arg);

    for (auto& slot : peer.slots)
    {
        auto* port = slot.port.load();

        if (port == nullptr)
            continue;

        void* buffer = jack_port_get_buffer (port, frames);

        if (slot.input)
        {
            const auto count = jack_midi_get_event_count (buffer);

            for (std::uint32_t k = 0; k < count; ++k)
            {
                jack_midi_event_t event;

                if (jack_midi_event_get (&event, buffer, k) == 0)
                    slot.ring.push (0, event.buffer, (std::uint32_t) event.size);
            }
        }
        else
        {
            jack_midi_clear_buffer (buffer);

            // Held until the connection is in this cycle's graph: a test
            // sends right after the program connects, and JACK takes a
            // cycle or more to make a connection. On PipeWire the sender's
            // side counts a link before the receiver's side is ready for it
            // (what goes in meanwhile is lost, about one first message in
            // ten here), so a few cycles more.
            if (jack_port_connected (port) == 0)
            {
                slot.connectedCycles = 0;
                continue;
            }

            if (++slot.connectedCycles < settleCycles)
                continue;

            std::uint8_t bytes[4096];
            std::uint32_t tag = 0;
            bool wroteAny = false;

            while (const auto size = slot.ring.peek (tag, bytes, sizeof (bytes)))
            {
                if (jack_midi_event_write (buffer, 0, bytes, size) != 0)
                {
                    // Full for this cycle: the rest waits. Too big even for an
                    // empty buffer: it can never go, and must not hold up the rest.
                    if (wroteAny)
                        break;

                    ++slot.unsendable;
                }
                else
                {
                    wroteAny = true;
                }

                slot.ring.drop();
            }
        }
    }

    ++peer.cycles;
    return 0;
}

} // namespace jacktest
