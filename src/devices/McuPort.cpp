#include "devices/McuPort.h"

#include "platform/Log.h"
#include "platform/MidiRing.h"

#include <algorithm>
#include <stdexcept>

namespace
{
juce::String hexBytes (const juce::uint8* data, int numBytes)
{
    juce::StringArray hex;

    for (int i = 0; i < numBytes; ++i)
        hex.add (juce::String::toHexString ((int) data[i]).paddedLeft ('0', 2));

    return hex.joinIntoString (" ");
}
} // namespace

const std::array<std::uint8_t, 7> McuPort::deviceQuery {0xF0, 0x00, 0x00, 0x66, 0x14, 0x00, 0xF7};

// F0, the Mackie Control header, "host connection query", serial "LEDRA01", challenge, F7.
const std::array<std::uint8_t, 18> McuPort::queryAnswer {0xF0, 0x00, 0x00, 0x66, 0x14, 0x01,
                                                         0x4C, 0x45, 0x44, 0x52, 0x41, 0x30, 0x31,
                                                         0x01, 0x02, 0x03, 0x04, 0xF7};

McuPort::McuPort (MidiDevices& devices, ledra::McuMeterState& state, Clock clockToUse)
    : midiDevices (devices),
      mcuState (state),
      clock (std::move (clockToUse)) {}

McuPort::~McuPort()
{
    // Stop delivery before anything this callback touches goes away.
    if (input != nullptr)
        input->stop();
}

bool McuPort::open (const juce::String& name)
{
    close();
    refusedLaunchpadPort = false;

    if (name.isEmpty())
        return false;

    const auto launchpadId = midiDevices.getDefaultOutputIdentifier();

    if (launchpadId.isNotEmpty())
    {
        for (const auto& device : midiDevices.getAvailableOutputs())
        {
            if (device.identifier == launchpadId && device.name == name)
            {
                logLine ("BLOCKED: refusing to open \"" + name + juce::String::fromUTF8 ("\" as MCU port \xe2\x80\x94 it is already the Launchpad output device."));
                refusedLaunchpadPort = true;
                return false;
            }
        }
    }

    for (const auto& device : midiDevices.getAvailableInputs())
    {
        if (device.name != name)
            continue;

        input = midiDevices.openInput (device.identifier, this);

        if (input != nullptr)
        {
            probeRemaining.store (probeMessages);
            openedAtMs = clock();
            lastInboundMs.store (openedAtMs - 1.0); // nothing heard yet
            input->start();
            logLine ("MCU input opened: " + device.name);
        }

        break;
    }

    for (const auto& device : midiDevices.getAvailableOutputs())
    {
        if (device.name != name)
            continue;

        output = midiDevices.openOutput (device.identifier);

        if (output != nullptr)
            logLine ("MCU output opened: " + device.name);

        break;
    }

    if (input == nullptr)
        return false;

    openName = name;
    return true;
}

void McuPort::close()
{
    if (input != nullptr)
    {
        input->stop();
        input.reset();
    }

    output.reset();
    logLine ("MCU port closed: " + (openName.isEmpty() ? juce::String ("(none)") : openName));
    openName.clear();
    disconnectedElsewhere = false;
    queryReceived = false;
    answerFailureLogged = false;
}

bool McuPort::followConnection()
{
    if (input == nullptr)
        return false;

    const bool removed = input->wasDisconnectedElsewhere() || (output != nullptr && output->wasDisconnectedElsewhere());

    if (removed == disconnectedElsewhere)
        return false;

    disconnectedElsewhere = removed;

    // Another program's decision (a patchbay, a session manager): not fought.
    logLine ((removed ? "MCU port disconnected by another program: " : "MCU port connected again: ") + openName);
    return true;
}

double McuPort::quietMs() const
{
    return clock() - std::max (openedAtMs, lastInboundMs.load (std::memory_order_relaxed));
}

bool McuPort::heardSinceOpen() const
{
    return lastInboundMs.load (std::memory_order_relaxed) >= openedAtMs;
}

void McuPort::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const double now = clock();
    recordInboundMidi (message);
    inboundCount.fetch_add (1);
    lastInboundMs.store (now, std::memory_order_relaxed);

    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (probeRemaining.load() > 0)
    {
        const int before = probeRemaining.fetch_sub (1);

        if (before > 0)
        {
            try
            {
                auto line = "PROBE[" + juce::String (probeMessages + 1 - before) + "/" + juce::String (probeMessages) + "] " + hexBytes (data, std::min (size, probeMaxBytes));

                // A long SysEx would otherwise write its whole body into the log.
                if (size > probeMaxBytes)
                    line << " ... (" << size << " bytes)";

                logLine (line);
            }
            catch (...)
            {
            }
        }
    }

    if (size == (int) deviceQuery.size() && std::equal (deviceQuery.begin(), deviceQuery.end(), data))
        queryReceived = true; // answered from the message thread, where everything is sent

    mcuState.handleMessage (data, size, now);
}

void McuPort::answerDeviceQuery()
{
    if (! queryReceived.exchange (false))
        return;

    try
    {
        if (output == nullptr)
            throw std::runtime_error ("no output");

        output->sendMessageNow (juce::MidiMessage (queryAnswer.data(), (int) queryAnswer.size()));
        logLine ("MCU handshake answered");
    }
    catch (...)
    {
        // Said once per open; a host asks again when it reconnects.
        if (! answerFailureLogged)
            logLine ("WARNING: MCU handshake not answered: the port " + openName + " has no output to answer on");

        answerFailureLogged = true;
    }
}
