#include "engine/DeviceEngine.h"

#include "devices/LaunchpadIdentity.h"
#include "grid/DeviceInquiry.h"
#include "platform/Log.h"
#include "platform/SuspendedTime.h"
#include "processor/ParameterIds.h"

namespace ledra
{

DeviceEngine::DeviceEngine (MidiDevices& devices, MeterSource& meterToDrive, std::function<juce::String()> dawPortName, Clocks clocks,
                            std::function<DawProtocol()> dawProtocol)
    : midiDevices (devices),
      meter (meterToDrive),
      clock (clocks.now ? std::move (clocks.now) : Clock ([] { return juce::Time::getMillisecondCounterHiRes(); })),
      suspendedClock (clocks.suspended ? std::move (clocks.suspended) : Clock (millisecondsSuspended)),
      daw (devices, meterToDrive, std::move (dawPortName), clock, std::move (dawProtocol))
{
    outboxScratch.reserve (MeterSource::outboxBound);
    deviceWatch.lists.refresh();
    deviceWatch.onLaunchpadLost = [this] { launchpadGone(); };
    daw.beforeClose = [this] { buttons.releaseHeld(); };
    deviceWatch.onLaunchpadBack = [this] (MidiOutputPort&) { takeOverLaunchpad(); };
    deviceWatch.onChecked = [this] (bool afterSleep) { devicesChecked (afterSleep); };
    midiDevices.addChangeListener (this);
}

DeviceEngine::~DeviceEngine()
{
    midiDevices.removeChangeListener (this);
}

void DeviceEngine::start (const juce::MidiDeviceInfo& remembered)
{
    auto& launchpad = deviceWatch.launchpad;
    const auto state = launchpad.start (remembered);
    lastLaunchpadId = midiDevices.getDefaultOutputIdentifier();

    if (state == LaunchpadPresence::State::lost)
    {
        logLine ("Startup: remembered Launchpad not found, waiting for it: " + remembered.name);
        return;
    }

    if (launchpad.output() != nullptr)
    {
        logLine (juce::String::fromUTF8 ("Startup: remembered Launchpad found \xe2\x86\x92 takeover (id: ") + lastLaunchpadId + ")");
        takeOverLaunchpad();
    }
}

void DeviceEngine::takeOverLaunchpad()
{
    const auto name = deviceWatch.launchpad.getDevice().name;
    const auto identity = identifyLaunchpadPort (name);
    knownModel = identity.modelIndex;
    const auto& model = identity.model();

    // A known model's other port (its DAW port, say) is taken over with
    // the model's bytes, but it may not show the pads: said once.
    if (knownModel >= 0 && ! identity.lightingPort && name != hintedPort)
    {
        hintedPort = name;
        logLine ("NOTE: " + name + " is not the " + model.name + "'s lighting port (\"" + model.portStem + " MIDI\"); if its pads stay dark, choose that one");
    }

    takeoverModelName = knownModel >= 0 ? juce::String (model.name) : "no known model, sent as a " + juce::String (model.name);
    meter.setLaunchpadModel (knownModel >= 0 ? knownModel : fallbackModelIndex);
    inBootloader = false;
    openLaunchpadInput();
    launchpadOutput.takeOver (model, takeoverModelName);

    // Where its answer can come back, the device says which model it is,
    // and that it is in programmer mode.
    inquiryPending = launchpadInput.isOpen() && launchpadOutput.sendNow (juce::MidiMessage (deviceInquiry.data(), (int) deviceInquiry.size()));
    inquirySentMs = clock();
    takeoverCheck.stop();
    askMode();
    buttonLights.invalidate();

    // A device just taken over is dark: both sources send their picture whole.
    meter.requestFullFrame();
    daw.launchpadTakenOver();
}

void DeviceEngine::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto identifier = midiDevices.getDefaultOutputIdentifier();
    auto& launchpad = deviceWatch.launchpad;

    // The Launchpad being selected again after a replug: the watch takes it over.
    if (launchpad.isReselecting())
    {
        lastLaunchpadId = identifier;
        return;
    }

    const bool unchanged = identifier == lastLaunchpadId;
    lastLaunchpadId = identifier;

    if (unchanged)
        return;

    buttons.releaseHeld();
    launchpad.followDefaultOutput();

    if (launchpad.output() == nullptr)
        closeLaunchpadInput();

    if (launchpad.output() != nullptr)
    {
        logLine (juce::String::fromUTF8 ("Device change \xe2\x86\x92 takeover triggered (id: ") + identifier + ")");
        takeOverLaunchpad();
    }

    logLine ("MIDI output changed: " + (identifier.isEmpty() ? juce::String ("disconnected") : identifier));
}

void DeviceEngine::release()
{
    if (released)
        return;

    released = true;
    // The Launchpad first: nothing closed after it can keep it from its Live mode.
    launchpadOutput.release();
    buttons.releaseHeld();
    daw.close();
    closeLaunchpadInput();
}

//==============================================================================
void DeviceEngine::launchpadGone()
{
    takeoverCheck.stop();
    buttons.releaseHeld();
    launchpadOutput.dropPending();
    closeLaunchpadInput();
}

void DeviceEngine::openLaunchpadInput()
{
    const auto& device = deviceWatch.launchpad.getDevice();
    const auto opened = launchpadInput.open (device.name);

    if (opened == LaunchpadInput::Opened::yes)
    {
        buttonsUnavailableSaid.clear();
        logLine ("Launchpad buttons: " + launchpadInput.name());
        return;
    }

    const auto why = opened == LaunchpadInput::Opened::notListed
                         ? "no input of " + device.name + " is listed"
                         : "the input of " + device.name + " could not be opened (another program, a DAW, may hold it)";

    if (why != buttonsUnavailableSaid)
        logLine ("Launchpad buttons unavailable: " + why);

    buttonsUnavailableSaid = why;
}

void DeviceEngine::closeLaunchpadInput()
{
    if (! launchpadInput.isOpen())
        return;

    buttons.releaseHeld();
    launchpadInput.close();
    buttons.logAndForgetCounts();
    inquiryPending = false;
    takeoverCheck.stop();
}

bool DeviceEngine::acceptsPresses() const
{
    return launchpadOutput.canSend() && ! launchpadOutput.isTakingOver() && ! inBootloader;
}

void DeviceEngine::readLaunchpadInput()
{
    if (! launchpadInput.isOpen())
        return;

    // A patchbay took the device's input away: the meters go on without the buttons.
    if (launchpadInput.isDisconnectedElsewhere())
    {
        const auto why = "another program removed the connection to " + launchpadInput.name();
        closeLaunchpadInput();

        if (why != buttonsUnavailableSaid)
            logLine ("Launchpad buttons unavailable: " + why);

        buttonsUnavailableSaid = why;
        return;
    }

    // Bounded work a tick, whatever the device sends: the rest waits, or is dropped and counted.
    constexpr int messagesPerTick = 64;
    std::uint8_t data[LaunchpadInput::maxMessageBytes];

    for (int n = 0; n < messagesPerTick; ++n)
    {
        const int size = launchpadInput.take (data);

        if (size == 0)
            break;

        if (size > 4 && data[0] == 0xF0 && data[1] == 0x7E)
            inquiryAnswered (data, size);
        else if (const auto report = readModeReport (launchpadOutput.model(), data, size); report != ModeReport::notAReport)
            modeReported (report);
        else
            buttons.take (data, size, dawModeActive, acceptsPresses());
    }

    buttons.dropped (launchpadInput.takeDropped());
    checkTakeover();

    if (inquiryPending && clock() - inquirySentMs > inquiryWaitMs)
    {
        inquiryPending = false;
        logLine ("Launchpad did not answer the device inquiry within a second: its port's name decides (" + juce::String (knownModel >= 0 ? launchpadModel (knownModel).name : "no known model") + ")");
    }
}

void DeviceEngine::inquiryAnswered (const std::uint8_t* data, int size)
{
    if (! inquiryPending)
        return;

    inquiryPending = false;
    const auto reply = readInquiryReply (data, size);
    const juce::String named (knownModel >= 0 ? launchpadModel (knownModel).name : "no known model");

    switch (reply.kind)
    {
        case InquiryReply::Kind::launchpad:
        {
            const auto& model = launchpadModel (reply.modelIndex);
            const bool sameBytes = &model == &launchpadOutput.model();

            if (reply.modelIndex == knownModel || (knownModel < 0 && sameBytes))
            {
                knownModel = reply.modelIndex;
                logLine ("Launchpad answered the device inquiry: " + juce::String (model.name));
                return;
            }

            // The device knows what it is better than its port's name.
            logLine ("Launchpad answered the device inquiry as a " + juce::String (model.name) + ", its port's name says " + named + ": taken over as a " + model.name);
            knownModel = reply.modelIndex;
            meter.setLaunchpadModel (knownModel);
            takeoverModelName = model.name;
            takeoverCheck.stop();
            takeOverAgain (model);
            return;
        }
        case InquiryReply::Kind::bootloader:
            logLine ("Launchpad answered from its bootloader (a firmware update): not taken over");
            inBootloader = true;
            takeoverCheck.stop();
            buttons.releaseHeld();
            launchpadOutput.standDown();
            return;
        case InquiryReply::Kind::otherMaker:
        case InquiryReply::Kind::unknownFamily:
        case InquiryReply::Kind::notAReply:
            break;
    }

    juce::String bytes;

    for (int i = 0; i < std::min (size, 17); ++i)
        bytes << juce::String::toHexString ((int) data[i]).paddedLeft ('0', 2) << (i + 1 < std::min (size, 17) ? " " : "");

    logLine ("Launchpad's answer to the device inquiry is no Launchpad's (" + bytes + "): its port's name decides (" + named + ")");
}

void DeviceEngine::askMode()
{
    // Asked behind the switch, the device answers with the mode the switch left.
    if (launchpadInput.isOpen() && launchpadOutput.sendNow (modeReadbackRequest (launchpadOutput.model())))
        takeoverCheck.isPending() ? takeoverCheck.resent (clock()) : takeoverCheck.started (clock());
}

void DeviceEngine::modeReported (ModeReport report)
{
    if (! takeoverCheck.isPending())
        return;

    if (report == ModeReport::programmer)
    {
        if (takeoverCheck.resendCount() > 0)
            logLine ("Launchpad confirmed programmer mode after the takeover was sent again (" + juce::String (takeoverCheck.resendCount()) + "x)");

        takeoverCheck.confirmed();
        return;
    }

    // Another mode: the switch did not arrive.
    takeoverCheck.expireNow();
}

void DeviceEngine::checkTakeover()
{
    switch (takeoverCheck.tick (clock()))
    {
        case TakeoverCheck::Step::wait:
            return;
        case TakeoverCheck::Step::giveUp:
            logLine ("WARNING: Launchpad never confirmed programmer mode (" + juce::String (TakeoverCheck::maxResends + 1) + " takeovers sent): its pads may stay dark");
            return;
        case TakeoverCheck::Step::resend:
            break;
    }

    if (takeoverCheck.resendCount() == 1)
        logLine ("Launchpad did not confirm programmer mode within a second: takeover sent again");

    buttons.releaseHeld();
    takeOverAgain (launchpadOutput.model());
}

void DeviceEngine::takeOverAgain (const LaunchpadModel& model)
{
    // The whole takeover again: the switch, the blanking, then the picture.
    launchpadOutput.takeOver (model, takeoverModelName);
    askMode();
    meter.requestFullFrame();
    daw.launchpadTakenOver();
    buttonLights.invalidate();
}

void DeviceEngine::sendButtonLights()
{
    // Lit only where the buttons work: the arrows and the mode switch, brighter while held.
    if (! launchpadInput.isOpen() || ! acceptsPresses())
        return;

    buttonLights.show (buttons.held(), dawModeActive);

    if (! launchpadOutput.sendChangesNow (buttonLights))
        buttonLights.invalidate();
}

void DeviceEngine::openDawPort (const juce::String& name)
{
    daw.open (name);
}

//==============================================================================
void DeviceEngine::tick()
{
    if (released)
        return;

    deviceWatch.tick (clock(), suspendedClock());
    daw.port().answerQuestions();
    readLaunchpadInput();

    // Between the switch to programmer mode and the blanking nothing else goes out.
    if (launchpadOutput.continueTakeover())
        return;

    keepHouse();
    followMode();

    if (dawModeActive)
        daw.render (launchpadOutput);
    else
        renderAudio();

    sendButtonLights();
}

void DeviceEngine::keepHouse()
{
    if (++rateTicks < ratePeriodTicks)
        return;

    rateTicks = 0;
    sayAudioInput();
    const int inbound = daw.port().inboundCount.exchange (0);
    const auto traffic = launchpadOutput.takeTraffic();

    if (inbound > 0 || traffic.audioSent > 0 || traffic.dawSent > 0)
    {
        juce::String line ("RATE in=");
        line << inbound << " audio=" << traffic.audioSent << " mcu=" << traffic.dawSent
             << " mcu_queue=" << (int) traffic.dawQueued << " audio_queue=" << (int) traffic.audioQueued;
        logLine (line);
    }

    if (++logCheckTicks >= logCheckPeriods)
    {
        logCheckTicks = 0;
        trimLog (logSizeCap);
    }
}

void DeviceEngine::sayAudioInput()
{
    const auto report = meter.inputReport();

    if (report.channels != saidInputChannels)
    {
        saidInputChannels = report.channels;

        if (report.channels > maxInputs)
            logLine ("Audio inputs: " + juce::String (report.channels) + ", the first " + juce::String (maxInputs) + " metered");
        else
            logLine ("Audio inputs: " + (report.channels > 0 ? juce::String (report.channels) : juce::String ("none")));
    }

    if (report.nonFiniteBlocks > 0 && ! saidNonFinite)
    {
        saidNonFinite = true;
        logLine ("WARNING: audio input: samples that are not numbers (NaN or infinity) read as silence");
    }
}

void DeviceEngine::followMode()
{
    const bool dawWanted = meter.intParameter (ParameterIds::mode) == dawMode;

    if (dawWanted != dawModeActive)
        buttons.releaseHeld();

    if (dawWanted && ! dawModeActive)
    {
        logLine (juce::String::fromUTF8 ("MODE SWITCH \xe2\x86\x92 DAW"));
        dawModeActive = true;
        daw.start (deviceWatch.lists.generation());
    }
    else if (! dawWanted && dawModeActive)
    {
        logLine (juce::String::fromUTF8 ("MODE SWITCH \xe2\x86\x92 Audio"));
        dawModeActive = false;
        daw.stop (launchpadOutput);
        meter.requestFullFrame();
    }
}

void DeviceEngine::renderAudio()
{
    // Without a Launchpad the frames wait in the outbox, which the processor bounds.
    if (! launchpadOutput.canSend())
        return;

    meter.takeAudioMessages (outboxScratch);

    // The lost messages' pads are counted as shown: repaint them all.
    if (! launchpadOutput.sendAudio (outboxScratch))
        meter.requestFullFrame();
}

void DeviceEngine::devicesChecked (bool afterSleep)
{
    daw.devicesChecked (deviceWatch.lists, afterSleep, dawModeActive);
}

} // namespace ledra
