// The DAW port's MIDI-thread path (the crash report's ring, the counts, the
// decoding into the meter state) for a HUI host's traffic against a Mackie
// Control host's, in the same run: HUI must fit the inbound budget Mackie
// Control has (245 000 messages a second without a drop), and a HUI message
// should cost no more than a Mackie Control one.
#include "SimulatedMidi.h"
#include "devices/McuPort.h"
#include "midi/JuceMidiDevices.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace ledra;

namespace
{
juce::MidiMessage bytes (std::initializer_list<int> list)
{
    std::vector<juce::uint8> data;

    for (const int b : list)
        data.push_back ((juce::uint8) b);

    return juce::MidiMessage (data.data(), (int) data.size());
}

/** One look of a host at eight strips, as each protocol carries it. */
std::vector<juce::MidiMessage> lookOf (DawProtocol protocol)
{
    std::vector<juce::MidiMessage> look;

    for (int s = 0; s < 8; ++s)
    {
        if (protocol == DawProtocol::hui)
        {
            look.push_back (bytes ({0xA0, s, 0x00 | (s + 3)})); // left
            look.push_back (bytes ({0xA0, s, 0x10 | (s + 2)})); // right
        }
        else
        {
            look.push_back (bytes ({0xD0, (s << 4) | (s + 3)}));
        }
    }

    // A rec/rdy LED and the like, and some display text.
    if (protocol == DawProtocol::hui)
    {
        look.push_back (bytes ({0xB0, 0x0C, 0x02}));
        look.push_back (bytes ({0xB0, 0x2C, 0x47}));
        look.push_back (bytes ({0x90, 0x00, 0x00}));
        look.push_back (bytes ({0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, 0x02, 0x54, 0x33, 0x20, 0x20, 0xF7}));
    }
    else
    {
        look.push_back (bytes ({0x90, 0x02, 0x7F}));
        look.push_back (bytes ({0xB0, 0x40, 0x30}));
        look.push_back (bytes ({0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0x54, 0x72, 0x6B, 0x20, 0x33, 0xF7}));
    }

    return look;
}

void inbound (benchmark::State& state, DawProtocol protocol)
{
    sim::MidiWorld world (sim::Os::linux);
    sim::Platform platform (world);
    JuceMidiDevices devices (platform);
    world.addVirtualPort ("Bench Port");
    McuMeterState meters;
    McuPort port (devices, meters, [] { return juce::Time::getMillisecondCounterHiRes(); });

    if (! port.open ("Bench Port", protocol))
    {
        state.SkipWithError ("the port did not open");
        return;
    }

    const auto look = lookOf (protocol);

    // Past the probe's first lines, which go to the log.
    for (int i = 0; i < McuPort::probeMessages; ++i)
        port.handleIncomingMidiMessage (nullptr, look[0]);

    for (auto _ : state)
    {
        for (const auto& message : look)
            port.handleIncomingMidiMessage (nullptr, message);

        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * (int64_t) look.size());
    state.counters["meters"] = (double) meters.receivedLevel (7);
}
} // namespace

static void BM_InboundMackieControl (benchmark::State& state)
{
    inbound (state, DawProtocol::mackieControl);
}
BENCHMARK (BM_InboundMackieControl)->MinTime (1.0);

static void BM_InboundHui (benchmark::State& state)
{
    inbound (state, DawProtocol::hui);
}
BENCHMARK (BM_InboundHui)->MinTime (1.0);
