// The lock-free queue between JACK's process thread and the program's threads.
#include "midi/MessageRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace ledra;

TEST (MessageRing, KeepsWholeMessagesInOrderAcrossTheWrap)
{
    MessageRing ring (64); // small: the messages wrap around its end
    std::uint8_t out[32];
    std::uint32_t tag = 0;

    for (std::uint8_t round = 0; round < 20; ++round)
    {
        const std::uint8_t first[] = {0xD0, round};
        const std::uint8_t second[] = {0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, round, 0xF7};
        ASSERT_TRUE (ring.push (7, first, sizeof (first)));
        ASSERT_TRUE (ring.push (8, second, sizeof (second)));

        ASSERT_EQ (ring.peek (tag, out, sizeof (out)), sizeof (first));
        EXPECT_EQ (tag, 7u);
        EXPECT_EQ (out[1], round);
        ring.drop();

        ASSERT_EQ (ring.peek (tag, out, sizeof (out)), sizeof (second));
        EXPECT_EQ (tag, 8u);
        EXPECT_EQ (std::vector<std::uint8_t> (out, out + sizeof (second)), std::vector<std::uint8_t> (second, second + sizeof (second)));
        ring.drop();
    }

    EXPECT_TRUE (ring.isEmpty());
    EXPECT_EQ (ring.peek (tag, out, sizeof (out)), 0u);
}

TEST (MessageRing, AFullRingRefusesWithoutWritingAndAPeekLeavesTheMessage)
{
    MessageRing ring (64);
    const std::uint8_t message[24] {0xF0};
    ASSERT_TRUE (ring.push (1, message, sizeof (message)));
    ASSERT_TRUE (ring.push (2, message, sizeof (message)));
    EXPECT_FALSE (ring.push (3, message, sizeof (message))) << "64 bytes hold two of 24 + 8";
    EXPECT_FALSE (ring.push (4, message, 0)) << "an empty message is not a message";

    std::uint8_t out[8];
    std::uint32_t tag = 0;
    EXPECT_EQ (ring.peek (tag, out, sizeof (out)), 24u) << "the full size, though only 8 bytes were copied";
    EXPECT_EQ (ring.peek (tag, out, sizeof (out)), 24u);
    EXPECT_EQ (tag, 1u);
    ring.drop();
    EXPECT_TRUE (ring.push (3, message, sizeof (message)));
}

TEST (MessageRing, ThreadedOneWriterOneReaderLoseAndReorderNothing)
{
    MessageRing ring (1024);
    constexpr std::uint32_t count = 100000;

    std::thread writer ([&] {
        for (std::uint32_t i = 0; i < count;)
        {
            const std::uint8_t bytes[] = {(std::uint8_t) (i & 0x7F), (std::uint8_t) ((i >> 7) & 0x7F), (std::uint8_t) ((i >> 14) & 0x7F)};

            if (ring.push (i, bytes, 1 + i % 3))
                ++i;
            else
                std::this_thread::yield();
        } });

    std::uint32_t expected = 0;
    std::uint8_t out[8];

    while (expected < count)
    {
        std::uint32_t tag = 0;
        const auto size = ring.peek (tag, out, sizeof (out));

        if (size == 0)
        {
            std::this_thread::yield();
            continue;
        }

        ASSERT_EQ (tag, expected);
        ASSERT_EQ (size, 1 + expected % 3);
        ASSERT_EQ (out[0], expected & 0x7F);
        ring.drop();
        ++expected;
    }

    writer.join();
}
