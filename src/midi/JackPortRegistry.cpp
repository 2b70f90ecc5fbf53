#include "midi/JackPortRegistry.h"

namespace ledra
{

#if JUCE_LINUX || JUCE_BSD

JackPortRegistry::JackPortRegistry (const JackLibrary& library)
    : jack (library)
{
}

void JackPortRegistry::watch (jack_client_t* clientToWatch)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        client = clientToWatch;
        names.clear();
    }

    jack.set_port_registration_callback (clientToWatch, portRegistered, this);
}

juce::String JackPortRegistry::nameOf (jack_port_id_t port) const
{
    if (client == nullptr)
        return {};

    auto* handle = jack.port_by_id (client, port);
    return handle != nullptr ? juce::String::fromUTF8 (jack.port_name (handle)) : juce::String();
}

void JackPortRegistry::portRegistered (jack_port_id_t port, int registered, void* arg)
{
    auto& registry = *static_cast<JackPortRegistry*> (arg);
    const std::lock_guard<std::mutex> guard (registry.lock);

    if (registered != 0)
    {
        registry.names[port] = registry.nameOf (port);
        return;
    }

    // jackd2 may already have given the id to another port: the name it had
    // when it was registered is the one that went.
    const auto known = registry.names.find (port);
    const auto name = known != registry.names.end() ? known->second : registry.nameOf (port);

    if (known != registry.names.end())
        registry.names.erase (known);

    if (name.isNotEmpty())
        registry.gone.push_back (name);
}

void JackPortRegistry::update()
{
    std::vector<juce::String> taken;

    {
        const std::lock_guard<std::mutex> guard (lock);
        taken.swap (gone);
    }

    for (const auto& name : taken)
        ++generations[name];
}

int JackPortRegistry::generation (const juce::String& name) const
{
    const auto found = generations.find (name);
    return found != generations.end() ? found->second : 0;
}

#endif

} // namespace ledra
