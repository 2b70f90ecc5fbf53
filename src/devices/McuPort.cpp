#include "devices/McuPort.h"

#include "platform/Log.h"
#include "platform/MidiRing.h"

#include <algorithm>
#include <stdexcept>

namespace ledra
{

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

bool McuPort::open (const juce::String& name, DawProtocol protocol)
{
    close();
    refusedLaunchpadPort = false;
    speaking = protocol; // before the input delivers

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
    logLine (juce::String ("DAW protocol: ") + dawProtocolName (speaking));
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
    logAnswerCounts();

    if (pingsAnswered > 0)
        logLine ("HUI keep-alives answered since the port opened: " + juce::String (pingsAnswered));

    if (ignored.load() > 0)
        logLine ("Messages of the host no part of the surface reads: " + juce::String (ignored.load()));
    logLine ("MCU port closed: " + (openName.isEmpty() ? juce::String ("(none)") : openName));
    openName.clear();
    disconnectedElsewhere = false;
    answerFailureLogged = false;

    // What the last host asked or showed is not the next one's.
    for (auto& waiting : requestsWaiting)
        waiting.store (0);

    answeredSinceOpen.fill (0);
    mcuState.forget();
    hui.reset();
    pingsWaiting.store (0);
    lastPingMs.store (0.0);
    ignored.store (0);
    otherProtocolHeard.store (false);
    pingsInARow = 0;
    hostPinging = false;
    pingsAnswered = 0;
    otherProtocolSaid = false;
}

void McuPort::logAnswerCounts()
{
    juce::StringArray counts;

    for (size_t k = 0; k < mcu::questionCount; ++k)
        if (answeredSinceOpen[k] > 0)
            counts.add (juce::String (answeredSinceOpen[k]) + " " + (answeredSinceOpen[k] == 1 ? mcu::questions[k].one : mcu::questions[k].many));

    if (! counts.isEmpty())
        logLine ("MCU questions answered since the port opened: " + counts.joinIntoString (", "));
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

    if (speaking == DawProtocol::hui)
        takeHuiMessage (data, size, now);
    else
        takeMackieMessage (data, size, now);
}

void McuPort::takeMackieMessage (const juce::uint8* data, int size, double now)
{
    // A HUI host's keep-alive, three times with nothing of Mackie Control
    // between (its meters and LED messages may come between): the host
    // speaks HUI.
    if (HuiDecoder::isPing (data, size))
    {
        if (++pingsInARow >= 3)
            otherProtocolHeard.store (true);
    }
    else if (size > 0 && (data[0] == 0xD0 || data[0] == 0xF0 || (data[0] & 0xE0) == 0x80))
    {
        pingsInARow = 0;
    }

    // Answered from the message thread, where everything is sent; a request
    // with a byte more or less is not one.
    for (size_t k = 0; k < mcu::questionCount; ++k)
    {
        const auto& q = mcu::questions[k];

        if ((size_t) size == q.requestSize && std::equal (q.request, q.request + q.requestSize, data) && requestsWaiting[k].load() < maxWaitingRequests)
            requestsWaiting[k].fetch_add (1);
    }

    mcuState.handleMessage (data, size, now);
}

void McuPort::takeHuiMessage (const juce::uint8* data, int size, double now)
{
    // A Mackie Control host's SysEx: the host speaks Mackie Control.
    if (size >= 5 && data[0] == 0xF0 && data[1] == 0x00 && data[2] == 0x00 && data[3] == 0x66 && data[4] == 0x14)
        otherProtocolHeard.store (true);

    switch (hui.take (mcuState, data, size, now))
    {
        case HuiDecoder::Result::ping:
            lastPingMs.store (now);

            if (pingsWaiting.load() < maxWaitingRequests)
                pingsWaiting.fetch_add (1);

            break;
        case HuiDecoder::Result::ignored:
            ignored.fetch_add (1);
            break;
        case HuiDecoder::Result::meter:
        case HuiDecoder::Result::zone:
        case HuiDecoder::Result::led:
            break;
    }
}

void McuPort::answerQuestions()
{
    if (otherProtocolHeard.load() && ! otherProtocolSaid)
    {
        otherProtocolSaid = true;
        logLine (speaking == DawProtocol::hui ? "The host on " + openName + " speaks Mackie Control: choose Mackie Control as the DAW protocol"
                                              : "The host on " + openName + " speaks HUI: choose HUI as the DAW protocol");
    }

    if (speaking == DawProtocol::hui)
        return answerPings();

    for (size_t k = 0; k < mcu::questionCount; ++k)
    {
        const auto& q = mcu::questions[k];

        for (int n = requestsWaiting[k].exchange (0); n > 0; --n)
        {
            if (! sendAnswer (juce::MidiMessage (q.answer, (int) q.answerSize), "MCU handshake"))
                break;

            // One line per kind and open; the rest are counted for the close.
            if (++answeredSinceOpen[k] == 1)
                logLine (q.answeredLine);
        }
    }
}

bool McuPort::sendAnswer (const juce::MidiMessage& answer, const char* what)
{
    try
    {
        if (output == nullptr)
            throw std::runtime_error ("no output");

        output->sendMessageNow (answer);
        return true;
    }
    catch (...)
    {
        // Said once per open; a host asks again when it reconnects.
        if (! answerFailureLogged)
            logLine ("WARNING: " + juce::String (what) + " not answered: the port " + openName + " has no output to answer on");

        answerFailureLogged = true;
        return false;
    }
}

void McuPort::answerPings()
{
    for (int n = pingsWaiting.exchange (0); n > 0; --n)
    {
        // Nothing but this goes to a HUI host, besides the buttons.
        const std::uint8_t alive[] = {0x90, 0x00, 0x7F};

        if (! sendAnswer (juce::MidiMessage (alive, 3), "HUI keep-alive"))
            break;

        ++pingsAnswered;

        if (! hostPinging)
        {
            hostPinging = true;
            logLine ("HUI host pinging on " + openName + ": answered");
        }
    }

    constexpr double pingSilenceMs = 3000.0;

    if (hostPinging && clock() - lastPingMs.load() > pingSilenceMs)
    {
        hostPinging = false;
        logLine ("HUI host stopped pinging on " + openName + " (" + juce::String (pingsAnswered) + " keep-alives answered)");
    }
}

bool McuPort::sendToHost (const std::uint8_t* data, int size)
{
    if (input == nullptr || output == nullptr || disconnectedElsewhere)
        return false;

    try
    {
        for (int at = 0; at + 3 <= size; at += 3)
            output->sendMessageNow (juce::MidiMessage (data + at, 3));
    }
    catch (...)
    {
        return false;
    }

    return true;
}

} // namespace ledra
