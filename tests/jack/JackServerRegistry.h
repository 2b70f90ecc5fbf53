#pragma once

#include <string>
#include <vector>

namespace jacktest
{

// jackd2 keeps at most eight servers in its shared registry and frees a
// server's slot only when a server of the same name starts again. A server
// that was killed (a test run cut short, a machine stopped mid-run) keeps its
// slot, and after eight of them no server starts at all ("Too many servers
// already active"). These free the slots of servers whose process is gone,
// under the registry's own lock, as jackd itself does for its own name.
struct RegistrySlot
{
    int pid = 0;
    std::string name;
};

// The slots in use, as the registry holds them; empty when there is none.
std::vector<RegistrySlot> readRegistry (const std::string& path = "/dev/shm/jack-shm-registry");

// Frees the slots of servers that are gone; returns how many, or -1 when the
// registry could not be read or locked.
int reclaimGoneServers (const std::string& path = "/dev/shm/jack-shm-registry");

} // namespace jacktest
