// Frees the JACK registry's slots of servers that are gone (see
// JackServerRegistry.h); run before the tests start their own servers.
#include "JackServerRegistry.h"

#include <cstdio>

int main (int argc, char** argv)
{
    const int freed = argc > 1 ? jacktest::reclaimGoneServers (argv[1]) : jacktest::reclaimGoneServers();

    if (freed < 0)
    {
        std::fprintf (stderr, "JACK registry: cannot read or lock it\n");
        return 1;
    }

    if (freed > 0)
        std::printf ("JACK registry: freed %d slot(s) of servers that are gone\n", freed);

    return 0;
}
