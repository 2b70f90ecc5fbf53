// The DAW's port as the window keeps it: opened when the musician chooses it,
// the processor told that the DAW path owns the Launchpad, and the meters
// flowing while the window renders.
#include "WindowFixture.h"

#include <thread>

namespace
{
const juce::String portName = "LoopBe Internal MIDI";
} // namespace

using AppWindowDawPort = WindowFixture;

TEST_F (AppWindowDawPort, ChoosingThePortOpensItAtOnceAndKeepsTheName)
{
    auto port = world.addVirtualPort (portName);
    startWindow();
    processor().mcuActive = false;
    const int start = lines().size();

    choosePort (portName);
    EXPECT_EQ (linesSince (start),
               juce::StringArray ("MCU port closed: (none)",
                                  "MCU input opened: " + portName,
                                  "MCU output opened: " + portName,
                                  juce::String::fromUTF8 ("NOTE: Launchpad MIDI input not yet opened \xe2\x80\x94 bank switching requires opening the Launchpad as both input and output.")));
    EXPECT_TRUE (port.input->isListening());
    EXPECT_TRUE (processor().mcuActive.load());
    EXPECT_EQ (controls().mcuPortName(), portName);

    // Kept on disk at once: the next run opens it.
    juce::PropertiesFile stored (settingsFileOptions (".mcu"));
    EXPECT_EQ (stored.getValue (mcuPortNameKey), portName);

    // Choosing none closes it, and the DAW path no longer owns the Launchpad.
    choosePort ({});
    EXPECT_FALSE (windowHears (*port.input));
    EXPECT_FALSE (processor().mcuActive.load());
    EXPECT_EQ (lines()[lines().size() - 1], "MCU port closed: " + portName);
}

TEST_F (AppWindowDawPort, ThreadedFloodWhileTheMessageThreadRenders)
{
    addLaunchpad ("lp-1");
    rememberDefaultOutput ("lp-1");
    auto port = world.addVirtualPort (portName);
    rememberPortName (portName);
    startWindow();
    setMode (ledra::dawMode);
    tick (3);
    ASSERT_TRUE (port.input->isListening());

    std::atomic<bool> done {false};
    std::thread daw ([&] {
        for (int i = 0; i < 20000; ++i)
        {
            port.input->send ({0xD0, ((i % 8) << 4) | (i % 16)});

            if (i % 97 == 0)
                port.input->send ({0x90, i % 8, (i / 97) % 2 == 0 ? 0x7F : 0x00});
        }

        done = true;
    });

    while (! done)
    {
        nowMs = nowMs + 8.0;
        tick();
    }

    daw.join();

    // The device took every message it was sent (checked at tear-down).
    EXPECT_GT (launchpads[0]->lightingMessageCount(), 0);
}
