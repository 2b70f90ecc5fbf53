#include "engine/DawPath.h"

#include "platform/Log.h"
#include "processor/ParameterIds.h"

namespace ledra
{

DawPath::DawPath (MidiDevices& devices, MeterSource& meterToSilence, std::function<juce::String()> chosenPortName, Clock clockToUse,
                  std::function<DawProtocol()> protocol)
    : meter (meterToSilence),
      portName (std::move (chosenPortName)),
      protocolChosen (std::move (protocol)),
      clock (std::move (clockToUse)),
      mcuPort (devices, state, clock)
{
    frame.reset();
    frame.rateLimited = false;
    frame.invalidate();
}

void DawPath::start (int listsGeneration)
{
    meter.setDawActive (true);
    frame.clear();
    frame.invalidate();

    // Retried when the device lists change, for a port the DAW creates later.
    retryGeneration = listsGeneration;
    const auto name = portName();

    if (name.isNotEmpty())
        open (name);
}

void DawPath::stop (LaunchpadOutput& launchpad)
{
    frame.clear();
    launchpad.sendChangesNow (frame);
    close();
}

void DawPath::render (LaunchpadOutput& launchpad)
{
    const int orientation = meter.intParameter (ParameterIds::orientation);
    const bool hold = peakHold.follow (meter.intParameter (ParameterIds::peakHold) != 0);
    state.renderFrame (frame, orientation, clock(), hold ? &peakHold : nullptr);

    // The window's preview shows the strips upright, whatever the orientation.
    const auto before = upright;

    for (int strip = 0; strip < McuMeterState::strips; ++strip)
    {
        const auto& column = state.drawnColumns()[(size_t) strip];

        for (int k = 0; k < gridSize; ++k)
            upright[(size_t) (k * gridSize + strip)] = column[(size_t) k];
    }

    if (upright != before)
        ++changes;

    if (! launchpad.sendDaw (frame))
        frame.invalidate();
}

void DawPath::devicesChecked (const MidiDeviceLists& lists, bool afterSleep, bool dawModeOn)
{
    // After a sleep the DAW's port may be dead under its old identifier.
    if (afterSleep)
    {
        if (mcuPort.isOpen())
            close();

        retryGeneration = -1;
    }

    // A port the DAW took away is closed, so it is reopened when it returns.
    if (mcuPort.isOpen() && ! MidiDeviceLists::contains (lists.inputs(), mcuPort.input->getDeviceInfo()))
        close();

    mcuPort.followConnection();

    if (dawModeOn && ! mcuPort.isOpen() && retryGeneration != lists.generation())
    {
        retryGeneration = lists.generation();
        const auto name = portName();

        if (name.isNotEmpty())
            open (name);
    }
}

void DawPath::open (const juce::String& name)
{
    const bool opened = mcuPort.open (name, protocolChosen ? protocolChosen() : DawProtocol::mackieControl); // closes the open port first
    meter.setDawActive (opened);

    if (! opened)
        return;

    frame.clear();
    frame.invalidate();
}

bool DawPath::pressButton (ButtonAction action, int strip, bool pressed)
{
    const auto messages = hostMessagesFor (mcuPort.protocol(), action, strip, pressed);
    return messages.size > 0 && mcuPort.sendToHost (messages.bytes.data(), messages.size);
}

void DawPath::clearClip (int strip) noexcept
{
    if (strip >= 0 && strip < McuMeterState::strips)
        state.overload[(size_t) strip].store (false, std::memory_order_relaxed);
}

void DawPath::close()
{
    if (mcuPort.isOpen() && beforeClose)
        beforeClose();

    mcuPort.close();
    meter.setDawActive (false);
}

} // namespace ledra
