#include "JackServerRegistry.h"
#include "JackTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ledra;

namespace
{
bool holds (const std::vector<jacktest::RegistrySlot>& slots, const std::string& serverName)
{
    // jackd2 registers a server as "jack-<uid>:<name>:"
    return std::any_of (slots.begin(), slots.end(), [&] (const auto& s) { return s.name.find (":" + serverName + ":") != std::string::npos; });
}
} // namespace

// A killed jackd keeps its registry slot (eight of them and no server starts);
// the slot is freed, a running server's is not.
TEST (JackServerRegistry, AKilledServersSlotIsFreedAndARunningServersIsKept)
{
    if (jacktest::Server::isPipeWire())
        GTEST_SKIP() << "PipeWire's JACK has no server registry";

    jacktest::Server running, killed;
    ASSERT_TRUE (running.start());
    ASSERT_TRUE (killed.start());
    ASSERT_TRUE (holds (jacktest::readRegistry(), killed.name()));

    killed.crash();
    ASSERT_TRUE (holds (jacktest::readRegistry(), killed.name())) << "jackd cleaned up after SIGKILL: nothing to free";

    EXPECT_GE (jacktest::reclaimGoneServers(), 1);
    const auto after = jacktest::readRegistry();
    EXPECT_FALSE (holds (after, killed.name()));
    EXPECT_TRUE (holds (after, running.name()));

    // the freed slot takes a new server, and the running one still answers
    EXPECT_TRUE (killed.start());
    EXPECT_EQ (jacktest::reclaimGoneServers(), 0);
}
