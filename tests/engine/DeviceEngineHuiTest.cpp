// The engine with a HUI host (Pro Tools) on the DAW's port: the keep-alive
// answered within a tick, the meters, clips and record-ready on the
// Launchpad as a Mackie Control host's would be, the Launchpad's buttons as
// HUI switches, and nothing else ever sent to the host.
#include "EngineFixture.h"

using namespace ledra;

namespace
{
using Bytes = std::vector<int>;

const Bytes ping {0x90, 0x00, 0x00};
const Bytes pingAnswer {0x90, 0x00, 0x7F};
const sim::Launchpad::Colour red {127, 0, 0};
} // namespace

class DeviceEngineHui : public EngineFixture
{
protected:
    void hostSends (const Bytes& bytes)
    {
        std::vector<juce::uint8> data (bytes.begin(), bytes.end());
        ASSERT_TRUE (dawHost.input->send (juce::MidiMessage (data.data(), (int) data.size())));
    }
};

TEST_F (DeviceEngineHui, TheKeepAliveIsAnsweredWithinATick)
{
    startInDawMode (DawProtocol::hui);
    EXPECT_EQ (countLines ("DAW protocol: HUI"), 1);

    for (int second = 0; second < 3; ++second)
    {
        const auto before = dawHost.output->messages().size();
        hostSends (ping);
        tick();
        EXPECT_EQ (hostHeard (before, true), (std::vector<Bytes> {pingAnswer})) << "second " << second;
        nowMs = nowMs + 1000.0;
    }

    EXPECT_EQ (countLines ("HUI host pinging on " + dawHostPortName + ": answered"), 1);
}

// The picture of a HUI host's meters is the picture of a Mackie Control
// host's at the same dBFS: the same pads for the same segment.
TEST_F (DeviceEngineHui, MetersClipAndRecordReadyOnTheLaunchpad)
{
    auto lp = startInDawMode (DawProtocol::hui);

    // Strip 1: left -8 dBFS (segment 8), right -20 (5): the louder side;
    // the DAW picture lights six pads from level 8.
    hostSends ({0xA0, 0x00, 0x08});
    hostSends ({0xA0, 0x00, 0x15});
    // Strip 4 clips on its right side: the full column and the clip pad.
    hostSends ({0xA0, 0x03, 0x1C});
    // Strip 6's record-ready LED on: its arm pad.
    hostSends ({0xB0, 0x0C, 0x05});
    hostSends ({0xB0, 0x2C, 0x47});
    tick();

    EXPECT_EQ (lp->litPadsInColumn (0), 6) << lp->describeGrid();
    EXPECT_EQ (lp->pad (0, 3), red) << lp->describeGrid();
    EXPECT_EQ (lp->litPadsInColumn (3), 8);
    EXPECT_EQ (lp->pad (7, 5), red) << lp->describeGrid();

    // The same on a Mackie Control host: strip 1 at level 8, strip 4 at 12
    // with its overload, strip 6 armed.
    auto mackie = std::make_unique<McuMeterState>();
    const Bytes mackieMessages[] = {{0xD0, 0x08}, {0xD0, 0x3C}, {0xD0, 0x3E}, {0x90, 0x05, 0x7F}};

    for (const auto& m : mackieMessages)
    {
        const std::vector<std::uint8_t> data (m.begin(), m.end());
        mackie->handleMessage (data.data(), (int) data.size(), nowMs.load());
    }

    const auto hui = engine->dawPicture();
    LedFrame frame;
    mackie->renderFrame (frame, 0, nowMs.load());

    for (int i = 0; i < gridCells; ++i)
        EXPECT_EQ (hui[(size_t) i], frame.pads[(size_t) i]) << "pad " << i;
}

// Pings keep the host known, not its meters: with no meter for three
// seconds the picture goes dark however often the host pings.
TEST_F (DeviceEngineHui, PingsDoNotKeepStaleMetersAlive)
{
    auto lp = startInDawMode (DawProtocol::hui);
    hostSends ({0xA0, 0x02, 0x0B});
    tick();
    ASSERT_GT (lp->litPadsInColumn (2), 0);

    for (int i = 0; i < 4; ++i)
    {
        nowMs = nowMs + 1000.0;
        hostSends (ping);
        tick();
    }

    EXPECT_EQ (lp->litPadsInColumn (2), 0) << lp->describeGrid();
}

// Each arrow is HUI's bank or channel switch (zone 0A), and a strip's arm pad
// its record-ready switch (port 7 of the strip's zone): zone, then port with
// 40 while pressed. Nothing but these and the keep-alive's answer goes out,
// whatever the host sends.
TEST_F (DeviceEngineHui, ButtonsAreHuiSwitchesAndNothingElseIsSent)
{
    auto lp = startInDawMode (DawProtocol::hui);
    const auto before = dawHost.output->messages().size();

    const struct
    {
        int led;
        int zone;
        int port;
    } cases[] = {
        {93, 0x0A, 1}, // ◀ bank left
        {94, 0x0A, 3}, // ▶ bank right
        {91, 0x0A, 0}, // ▲ channel left
        {92, 0x0A, 2}, // ▼ channel right
        {18, 0x07, 7}, // strip 8's arm pad: its rec/rdy
        {11, 0x00, 7}, // strip 1's
    };

    std::vector<Bytes> expected;

    for (const auto& c : cases)
    {
        ASSERT_TRUE (lp->press (c.led));
        tick();
        ASSERT_TRUE (lp->release (c.led));
        tick();
        expected.insert (expected.end(), {{0xB0, 0x0F, c.zone}, {0xB0, 0x2F, c.port | 0x40}, {0xB0, 0x0F, c.zone}, {0xB0, 0x2F, c.port}});
    }

    // A host that also asks Mackie Control's questions gets no answer.
    hostSends ({0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7});
    hostSends ({0xF0, 0x00, 0x00, 0x66, 0x14, 0x13, 0x00, 0xF7});
    hostSends ({0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, 0x00, 0x41, 0xF7});
    hostSends (ping);
    tick (3);
    expected.push_back (pingAnswer);

    EXPECT_EQ (hostHeard (before, true), expected);
    EXPECT_EQ (engine->dawPort().ignoredCount(), 3);
}
