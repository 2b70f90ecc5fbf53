// The DAW's port as the engine keeps it: opened when the musician chooses it,
// the audio side told that the DAW path owns the Launchpad, and the meters
// flowing while the engine renders.
#include "EngineFixture.h"

#include <thread>

using namespace ledra;

namespace
{
const juce::String portName = "LoopBe Internal MIDI";
} // namespace

using DeviceEngineDawPort = EngineFixture;

TEST_F (DeviceEngineDawPort, ChoosingThePortOpensItAtOnce)
{
    auto port = world.addVirtualPort (portName);
    startEngine();
    meter.dawActive = false;
    const int start = lines().size();

    choosePort (portName);
    EXPECT_EQ (linesSince (start),
               juce::StringArray ("MCU port closed: (none)",
                                  "MCU input opened: " + portName,
                                  "MCU output opened: " + portName,
                                  "DAW protocol: Mackie Control"));
    EXPECT_TRUE (port.input->isListening());
    EXPECT_TRUE (meter.dawActive);

    // Choosing none closes it, and the DAW path no longer owns the Launchpad.
    choosePort ({});
    EXPECT_FALSE (engineHears (*port.input));
    EXPECT_FALSE (meter.dawActive);
    EXPECT_EQ (lines()[lines().size() - 1], "MCU port closed: " + portName);
}

TEST_F (DeviceEngineDawPort, ThreadedFloodWhileTheMessageThreadRenders)
{
    addLaunchpad ("lp-1");
    rememberDefaultOutput ("lp-1");
    auto port = world.addVirtualPort (portName);
    rememberPortName (portName);
    startEngine();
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
