#pragma once

#include "devices/LaunchpadOutput.h"
#include "devices/McuPort.h"
#include "grid/DawButtons.h"
#include "grid/LedFrame.h"
#include "grid/McuMeterState.h"
#include "midi/MidiDeviceLists.h"
#include "processor/MeterSource.h"

#include <array>
#include <functional>

namespace ledra
{

/** The DAW's side of the engine: the Mackie Control port, what arrives on
    it, and the DAW picture drawn from that. The port opens when DAW mode
    starts, under the name the musician chose; while DAW mode runs without
    it, it is tried again whenever the device lists change (a DAW creates its
    port later); it closes when the DAW takes it away, after the computer
    slept, and when Audio mode starts. Message thread. */
class DawPath
{
public:
    using Clock = std::function<double()>;

    /** portName gives the name the musician chose (empty for none), protocol
        the protocol chosen for it (Mackie Control when none is given). */
    DawPath (MidiDevices& devices, MeterSource& meter, std::function<juce::String()> portName, Clock clock,
             std::function<DawProtocol()> protocol = {});

    /** DAW mode starts: the picture starts dark and goes out whole, and the
        chosen port opens. listsGeneration is the device lists' as they are. */
    void start (int listsGeneration);

    /** Audio mode starts: the pads the DAW lit go dark at once, the port closes. */
    void stop (LaunchpadOutput& launchpad);

    /** A DAW-mode tick: the picture drawn in the orientation, what changed sent. */
    void render (LaunchpadOutput& launchpad);

    /** After each check of the device lists. */
    void devicesChecked (const MidiDeviceLists& lists, bool afterSleep, bool dawModeOn);

    /** Opens the port of this name, closing the open one first; an empty name only closes. */
    void open (const juce::String& name);

    void close();

    /** Called before an open port closes, while the host can still hear. */
    std::function<void()> beforeClose;

    /** One of the surface's own buttons, pressed or released: its messages to
        the host in the port's protocol. False when they cannot reach it. */
    bool pressButton (ButtonAction action, int strip, bool pressed);

    /** A strip's clip indication goes dark until the host says overload again. */
    void clearClip (int strip) noexcept;

    /** The Launchpad was taken over, so it is dark: the picture goes out whole. */
    void launchpadTakenOver() noexcept { frame.invalidate(); }

    /** The DAW meters upright, as last drawn. */
    const std::array<PadCode, gridCells>& uprightPicture() const noexcept { return upright; }

    /** Counts the ticks on which the upright picture changed. */
    std::uint32_t pictureChanges() const noexcept { return changes; }

    McuPort& port() noexcept { return mcuPort; }
    const McuPort& port() const noexcept { return mcuPort; }

private:
    MeterSource& meter;
    std::function<juce::String()> portName;
    std::function<DawProtocol()> protocolChosen;
    Clock clock;
    McuMeterState state;
    PeakHold peakHold;
    LedFrame frame;
    McuPort mcuPort;
    std::array<PadCode, gridCells> upright {};
    std::uint32_t changes = 0;
    int retryGeneration = -1;

    JUCE_DECLARE_NON_COPYABLE (DawPath)
};

} // namespace ledra
