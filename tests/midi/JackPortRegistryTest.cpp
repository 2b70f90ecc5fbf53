// Other clients' ports as JACK's registration callback tells of them: a port
// is known by its name and by how often that name went away, so a device that
// comes back is one not seen before, however often it does.
#include "midi/JackPortRegistry.h"

#if JUCE_LINUX || JUCE_BSD

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace ledra;

namespace
{
/** The server's side: the callback it was given and its ports by id. */
struct FakeServer
{
    JackPortRegistrationCallback callback = nullptr;
    void* callbackArgument = nullptr;
    std::map<jack_port_id_t, std::string> ports;
    JackLibrary library {};

    FakeServer();

    /** A port comes under an id, and the server tells its clients. */
    void registerPort (jack_port_id_t id, const std::string& name)
    {
        ports[id] = name;
        callback (id, 1, callbackArgument);
    }

    void unregisterPort (jack_port_id_t id)
    {
        callback (id, 0, callbackArgument);
        ports.erase (id);
    }
};

FakeServer* fakeServer = nullptr;

FakeServer::FakeServer()
{
    fakeServer = this;
    library.set_port_registration_callback = [] (jack_client_t*, JackPortRegistrationCallback told, void* argument) {
        fakeServer->callback = told;
        fakeServer->callbackArgument = argument;
        return 0;
    };
    library.port_by_id = [] (jack_client_t*, jack_port_id_t id) -> jack_port_t* {
        const auto found = fakeServer->ports.find (id);
        return found != fakeServer->ports.end() ? reinterpret_cast<jack_port_t*> (&found->second) : nullptr;
    };
    library.port_name = [] (const jack_port_t* port) { return reinterpret_cast<const std::string*> (port)->c_str(); };
}
} // namespace

class JackPortRegistryTest : public ::testing::Test
{
protected:
    JackPortRegistryTest()
    {
        registry.watch (reinterpret_cast<jack_client_t*> (&server));
    }

    FakeServer server;
    JackPortRegistry registry {server.library};
};

// Replugged again and again, under the id the server frees and hands out
// next (jackd2 does): each time it went away counts.
TEST_F (JackPortRegistryTest, EveryTimeAPortGoesItsNameCountsOnceMore)
{
    const juce::String name = "launchpad:midi_in";
    server.registerPort (5, name.toStdString());
    registry.update();
    EXPECT_EQ (registry.generation (name), 0) << "never gone";

    for (int gone = 1; gone <= 3; ++gone)
    {
        server.unregisterPort (5);
        server.registerPort (5, name.toStdString());
        registry.update();
        EXPECT_EQ (registry.generation (name), gone);
    }

    EXPECT_EQ (registry.generation ("daw:mackie control out"), 0) << "only the port that went";
}

#endif
