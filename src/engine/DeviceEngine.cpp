#include "engine/DeviceEngine.h"

#include "devices/LaunchpadIdentity.h"
#include "platform/Log.h"
#include "platform/SuspendedTime.h"
#include "processor/ParameterIds.h"

namespace ledra
{

DeviceEngine::DeviceEngine (MidiDevices& devices, MeterSource& meterToDrive, std::function<juce::String()> dawPortName, Clocks clocks)
    : midiDevices (devices),
      meter (meterToDrive),
      clock (clocks.now ? std::move (clocks.now) : Clock ([] { return juce::Time::getMillisecondCounterHiRes(); })),
      suspendedClock (clocks.suspended ? std::move (clocks.suspended) : Clock (millisecondsSuspended)),
      daw (devices, meterToDrive, std::move (dawPortName), clock)
{
    outboxScratch.reserve (MeterSource::outboxBound);
    deviceWatch.lists.refresh();
    deviceWatch.onLaunchpadLost = [this] { launchpadOutput.dropPending(); };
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

    const juce::String modelName (knownModel >= 0 ? juce::String (model.name) : "no known model, sent as a " + juce::String (model.name));
    meter.setLaunchpadModel (knownModel >= 0 ? knownModel : fallbackModelIndex);
    launchpadOutput.takeOver (model, modelName);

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

    launchpad.followDefaultOutput();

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
    daw.close();
    launchpadOutput.release();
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

    // Between the switch to programmer mode and the blanking nothing else goes out.
    if (launchpadOutput.continueTakeover())
        return;

    keepHouse();
    followMode();

    if (dawModeActive)
        daw.render (launchpadOutput);
    else
        renderAudio();
}

void DeviceEngine::keepHouse()
{
    if (++rateTicks < ratePeriodTicks)
        return;

    rateTicks = 0;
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

void DeviceEngine::followMode()
{
    const bool dawWanted = meter.intParameter (ParameterIds::mode) == dawMode;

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
