#pragma once

#include "engine/DawPath.h"
#include "grid/ButtonMap.h"
#include "processor/MeterSource.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace ledra
{

/** What the Launchpad's buttons do, as the engine's tick hands it the
    device's messages: in programmer mode a grid pad is a note-on (velocity
    0 released), the top row and right column are controllers (127 pressed,
    0 released). A press acts through the button map (ButtonMap) in the mode
    and orientation of its moment; its release goes where the press went,
    whatever changed meanwhile. Anything else the device sends is ignored and
    counted, one log line per kind. Message thread. */
class LaunchpadButtons
{
public:
    LaunchpadButtons (MeterSource& meter, DawPath& daw);

    /** One message from the Launchpad. takenOver: the device is in
        programmer mode, and so its messages are presses. */
    void take (const std::uint8_t* data, int size, bool dawMode, bool takenOver);

    /** Messages the input could not keep (a flood), counted with the rest. */
    void dropped (int count);

    /** Releases every button held, as if let go: the host hears its
        releases. Before the port closes, the mode changes or the device goes. */
    void releaseHeld();

    /** The LED indices held down now, for the window's preview. */
    const std::bitset<128>& held() const noexcept { return down; }

    /** What was ignored, by kind, since the device was taken over. */
    enum class Ignored
    {
        notAButton,     // no message a button sends (aftertouch, clock, SysEx...)
        noteOff,        // a note-off: the device releases with note-on 0
        liveLayout,     // what the device sends in Live mode (its own layouts)
        notTakenOver,   // a press while the device was not in programmer mode
        noWayToTheHost, // the DAW's port is closed or has no way back to the host
        flood,          // more than the input could keep
        count
    };

    int ignoredCount (Ignored kind) const noexcept { return ignored[(size_t) kind]; }
    int pressCount() const noexcept { return presses; }

    /** Forgets the counts, and logs what was ignored since the last time. */
    void logAndForgetCounts();

private:
    void press (int ledIndex, bool dawMode);
    void release (int ledIndex);
    void act (const ButtonPress& what, bool pressed, bool& toHost);
    void ignore (Ignored kind, const std::uint8_t* data, int size);

    struct Held
    {
        ButtonPress press;
        bool toHost = false;
    };

    MeterSource& meter;
    DawPath& daw;
    std::array<Held, 128> holding {};
    std::bitset<128> down;
    std::array<int, (size_t) Ignored::count> ignored {};
    std::array<bool, (size_t) Ignored::count> said {};
    int presses = 0;
};

} // namespace ledra
