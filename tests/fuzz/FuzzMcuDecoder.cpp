// Arbitrary bytes from the virtual port: the input is cut into messages
// (a length byte, then that many bytes) and each goes through the ring and
// the decoder, with the DAW picture drawn now and then. Whatever arrives,
// the decoded state stays within its ranges and the picture stays valid.
#include "grid/LedFrame.h"
#include "grid/McuMeterState.h"
#include "platform/MidiRing.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace ledra;

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}

bool isValidDawCode (ledra::PadCode code)
{
    if (code == 0)
        return true;

    const int colour = ledra::padColourIndex (code);
    const int brightness = ledra::padBrightness (code);
    return colour >= 1 && colour <= 7 && brightness >= 8;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto state = std::make_unique<ledra::McuMeterState>();
    auto ring = std::make_unique<MidiRing>();
    ledra::LedFrame frame;
    frame.rateLimited = false;
    double now = 1000.0;
    std::size_t pos = 0;
    int messages = 0;

    while (pos < size)
    {
        const std::size_t wanted = data[pos++];
        const std::size_t length = std::min (wanted, size - pos);
        const auto* message = data + pos;
        pos += length;
        now += 3.0;

        ring->record (message, (int) length, now);
        state->handleMessage (message, (int) length, now);

        if (++messages % 4 == 0)
            state->renderFrame (frame, messages % 5, now);
    }

    state->renderFrame (frame, 0, now);

    for (int s = 0; s < ledra::McuMeterState::strips; ++s)
    {
        check (state->receivedLevel (s) <= ledra::McuMeterState::maxLevel);
        check (state->levelNow (s, now) >= 0 && state->levelNow (s, now) <= state->receivedLevel (s));
        check (state->displayLevel[(size_t) s] >= 0.0 && state->displayLevel[(size_t) s] <= ledra::McuMeterState::maxLevel);

        for (auto code : state->stripColumn (s))
            check (isValidDawCode (code));
    }

    for (auto code : frame.pads)
        check (isValidDawCode (code));

    const auto text = ring->describe();
    check (text.startsWith ("MIDI ring"));
    return 0;
}
