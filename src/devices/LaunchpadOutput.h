#pragma once

#include "devices/LaunchpadPresence.h"
#include "grid/ButtonLights.h"
#include "grid/LaunchpadModel.h"
#include "grid/LedFrame.h"
#include "grid/PendingMidiMessage.h"

#include <vector>

namespace ledra
{

/** Everything sent to the Launchpad, on the message thread, one window tick
    at a time: the takeover (the switch to programmer mode at once, the
    blanking two ticks later, once the device has switched), the messages of
    the two meter sources, at most sendLimitPerTick a tick, and the release
    at quit. A send that throws is logged and drops what waits behind it;
    nothing is retried. Only a present Launchpad is sent to. */
class LaunchpadOutput
{
public:
    /** Ticks between the switch to programmer mode and the blanking. */
    static constexpr int takeoverDeferral = 2;

    static constexpr size_t sendLimitPerTick = 20;

    explicit LaunchpadOutput (const LaunchpadPresence& launchpad);

    /** Switches the present Launchpad to programmer mode now and keeps the
        blanking for two ticks later; a takeover under way starts over. Every
        message from here on is this model's; what names it goes in the log. */
    void takeOver (const LaunchpadModel& model, const juce::String& modelName);

    /** The model the Launchpad is addressed as. */
    const LaunchpadModel& model() const noexcept { return *addressedAs; }

    /** A tick of a pending takeover: counts it down and sends the blanking on
        the last. False when no takeover is pending, and the tick goes on. */
    bool continueTakeover();

    bool isTakingOver() const noexcept { return takeoverDeferTicks > 0; }

    /** True while there is a Launchpad to send to. */
    bool canSend() const { return ! released && ! standingDown && launchpad.output() != nullptr; }

    /** The device is not to be driven (it answered from its bootloader):
        nothing is sent to it until the next takeover. */
    void standDown();

    /** The Launchpad went away: what waits for it is dropped, not counted. */
    void dropPending();

    /** Audio mode: moves these messages into the queue (the vector is left
        empty, its capacity kept) and sends what the tick allows; without a
        Launchpad they are dropped. False when a send failed: the queue is
        dropped and its pads must be sent again. */
    bool sendAudio (std::vector<ledra::PendingMidiMessage>& messages);

    /** DAW mode: queues what changed in the picture and sends what the tick
        allows; without a Launchpad the queue is dropped. False when a send
        failed, as for the audio. */
    bool sendDaw (ledra::LedFrame& picture);

    /** Sends what changed in the picture at once: the dark picture when the
        source changes. */
    void sendChangesNow (ledra::LedFrame& picture);

    /** Sends the buttons' lights that changed, at once. False when a send failed. */
    bool sendChangesNow (ButtonLights& lights);

    /** Sends one message at once (the device inquiry). False when it could not. */
    bool sendNow (const juce::MidiMessage& message);

    /** Blanks the Launchpad and gives it back in Live mode. Only the first
        call sends; nothing is sent after it. */
    void release();

    /** Messages sent since the last call and what waits, for the rate line. */
    struct Traffic
    {
        int audioSent = 0, dawSent = 0;
        size_t audioQueued = 0, dawQueued = 0;
    };
    Traffic takeTraffic();

private:
    void sendTakeoverBody();

    /** Sends up to the tick's limit; false (queue dropped, line written) when a send threw. */
    bool sendQueued (std::vector<ledra::PendingMidiMessage>& queue, int& sentCount, const char* modeName);

    const LaunchpadPresence& launchpad;
    const LaunchpadModel* addressedAs = &launchpadModel (fallbackModelIndex);
    std::vector<ledra::PendingMidiMessage> takeoverBody;
    int takeoverDeferTicks = 0;
    std::vector<ledra::PendingMidiMessage> audioQueue, mcuQueue;
    int audioSentCount = 0, mcuSentCount = 0;
    bool standingDown = false;
    bool released = false;
};

} // namespace ledra
