#include "devices/LaunchpadOutput.h"

#include "grid/LaunchpadProtocol.h"
#include "platform/Log.h"

#include <algorithm>

namespace ledra
{

using ledra::PendingMidiMessage;

LaunchpadOutput::LaunchpadOutput (const LaunchpadPresence& launchpadToDrive)
    : launchpad (launchpadToDrive) {}

void LaunchpadOutput::takeOver (const LaunchpadModel& modelToAddress, const juce::String& modelName)
{
    standingDown = false;

    if (! canSend())
        return;

    addressedAs = &modelToAddress;
    auto* output = launchpad.output();

    try
    {
        const auto sequence = takeoverSequence (*addressedAs);
        takeoverBody.clear();
        bool first = true;

        for (const auto event : sequence)
        {
            if (first)
                output->sendMessageNow (event.getMessage());
            else
                takeoverBody.push_back (PendingMidiMessage::from (event.getMessage()));

            first = false;
        }
    }
    catch (...)
    {
        logLine ("WARNING: reset send failed during takeover");
        return;
    }

    takeoverDeferTicks = takeoverDeferral;
    logLine ("Launchpad takeover: reset sent, body deferred (" + juce::String ((int) takeoverBody.size()) + " msgs) (" + modelName + ")");
}

bool LaunchpadOutput::continueTakeover()
{
    if (takeoverDeferTicks == 0)
        return false;

    if (--takeoverDeferTicks == 0)
        sendTakeoverBody();

    return true;
}

void LaunchpadOutput::sendTakeoverBody()
{
    if (takeoverBody.empty())
        return;

    if (auto* output = launchpad.output())
    {
        try
        {
            for (const auto& message : takeoverBody)
                output->sendMessageNow (message.toMidiMessage());
        }
        catch (...)
        {
            logLine ("WARNING: MIDI send failed in deferred takeover body");
        }

        logLine ("Launchpad takeover: body sent (" + juce::String ((int) takeoverBody.size()) + " msgs)");
    }

    takeoverBody.clear();
}

void LaunchpadOutput::standDown()
{
    dropPending();
    standingDown = true;
}

void LaunchpadOutput::dropPending()
{
    audioQueue.clear();
    mcuQueue.clear();
    takeoverBody.clear();
    takeoverDeferTicks = 0;
}

bool LaunchpadOutput::sendQueued (std::vector<PendingMidiMessage>& queue, int& sentCount, const char* modeName)
{
    auto& output = *launchpad.output();
    const auto count = std::min (queue.size(), sendLimitPerTick);

    try
    {
        for (size_t i = 0; i < count; ++i)
            output.sendMessageNow (queue[i].toMidiMessage());
    }
    catch (...)
    {
        juce::String line ("ERROR: MIDI send failed in ");
        line << modeName << juce::String::fromUTF8 (" mode \xe2\x80\x94 device may have disconnected (queue depth: ") << (int) queue.size() << ")";
        logLine (line);
        queue.clear();
        return false;
    }

    sentCount += (int) count;
    queue.erase (queue.begin(), queue.begin() + (std::ptrdiff_t) count);
    return true;
}

bool LaunchpadOutput::sendAudio (std::vector<PendingMidiMessage>& messages)
{
    if (canSend())
        audioQueue.insert (audioQueue.end(), messages.begin(), messages.end());

    messages.clear();
    return ! canSend() || sendQueued (audioQueue, audioSentCount, "audio");
}

bool LaunchpadOutput::sendDaw (ledra::LedFrame& picture)
{
    juce::MidiBuffer changes;
    picture.renderChanges (changes, *addressedAs);

    for (const auto event : changes)
    {
        PendingMidiMessage pending;
        pending.store (event.data, event.numBytes);
        mcuQueue.push_back (pending);
    }

    if (! canSend())
    {
        mcuQueue.clear();
        return true;
    }

    return sendQueued (mcuQueue, mcuSentCount, "MCU");
}

void LaunchpadOutput::sendChangesNow (ledra::LedFrame& picture)
{
    if (! canSend())
        return;

    auto* output = launchpad.output();
    juce::MidiBuffer changes;
    picture.renderChanges (changes, *addressedAs);

    try
    {
        for (const auto event : changes)
            output->sendMessageNow (event.getMessage());
    }
    catch (...)
    {
        logLine ("ERROR: MIDI send failed during mode switch");
    }
}

bool LaunchpadOutput::sendChangesNow (ButtonLights& lights)
{
    if (! canSend())
        return true;

    juce::MidiBuffer changes;
    lights.renderChanges (changes, *addressedAs);

    try
    {
        for (const auto event : changes)
            launchpad.output()->sendMessageNow (event.getMessage());
    }
    catch (...)
    {
        // Tried again on the next tick; the frames' own sends say what failed.
        return false;
    }

    return true;
}

bool LaunchpadOutput::sendNow (const juce::MidiMessage& message)
{
    if (! canSend())
        return false;

    try
    {
        launchpad.output()->sendMessageNow (message);
    }
    catch (...)
    {
        logLine ("WARNING: MIDI send failed for the device inquiry");
        return false;
    }

    return true;
}

void LaunchpadOutput::release()
{
    if (released)
        return;

    released = true;
    dropPending();

    // A device that never was taken over (its bootloader) has nothing to give back.
    if (auto* output = launchpad.output(); output != nullptr && ! standingDown)
    {
        try
        {
            for (const auto event : releaseSequence (*addressedAs))
                output->sendMessageNow (event.getMessage());
        }
        catch (...)
        {
            logLine ("WARNING: MIDI send failed during shutdown reset");
        }

        logLine ("Shutdown: Launchpad blanked and returned to Live mode");
    }
}

LaunchpadOutput::Traffic LaunchpadOutput::takeTraffic()
{
    const Traffic traffic {audioSentCount, mcuSentCount, audioQueue.size(), mcuQueue.size()};
    audioSentCount = 0;
    mcuSentCount = 0;
    return traffic;
}

} // namespace ledra
