#include "devices/LaunchpadPresence.h"

#include "midi/MidiDeviceLists.h"
#include "midi/MidiPortNames.h"
#include "midi/StoredDefaultOutput.h"
#include "platform/SettingsFiles.h"

namespace ledra
{

LaunchpadPresence::LaunchpadPresence (MidiDevices& devices)
    : midiDevices (devices) {}

void LaunchpadPresence::storeIn (juce::PropertySet& settings) const
{
    auto setup = settings.getXmlValue (audioSetupKey);

    if (setup == nullptr)
    {
        if (state == State::none)
            return;

        setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    }

    storeDefaultOutput (*setup, state == State::none ? juce::MidiDeviceInfo() : device);
    settings.setValue (audioSetupKey, setup.get());
}

MidiOutputPort* LaunchpadPresence::output() const
{
    return state == State::present ? midiDevices.getDefaultOutput() : nullptr;
}

LaunchpadPresence::State LaunchpadPresence::start (const juce::MidiDeviceInfo& remembered)
{
    auto* open = midiDevices.getDefaultOutput();

    if (open != nullptr && remembered.name.isNotEmpty() && open->getDeviceInfo().name != remembered.name)
    {
        // Another device took the stored identifier: it is not the Launchpad.
        const juce::ScopedValueSetter<bool> changing (reselecting, true);
        midiDevices.setDefaultOutput ({});
        open = nullptr;
    }

    if (open != nullptr || remembered.name.isEmpty())
    {
        followDefaultOutput();
        return state;
    }

    waitFor (remembered);
    const auto listed = findReturned (midiDevices.getAvailableOutputs());

    if (listed.name.isNotEmpty())
        reselect (listed);

    return state;
}

void LaunchpadPresence::followDefaultOutput()
{
    if (auto* output = midiDevices.getDefaultOutput())
    {
        device = output->getDeviceInfo();
        state = State::present;
    }
    else
    {
        device = {};
        state = State::none;
    }
}

void LaunchpadPresence::waitFor (const juce::MidiDeviceInfo& launchpad)
{
    device = launchpad;
    state = State::lost;
}

bool LaunchpadPresence::checkLost (const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    if ((state != State::present && state != State::disconnected) || MidiDeviceLists::contains (outputs, device))
        return false;

    state = State::lost;
    return true;
}

bool LaunchpadPresence::checkDisconnected()
{
    auto* open = midiDevices.getDefaultOutput();

    if (state != State::present || open == nullptr || ! open->wasDisconnectedElsewhere())
        return false;

    state = State::disconnected;
    return true;
}

bool LaunchpadPresence::checkReconnected()
{
    auto* open = midiDevices.getDefaultOutput();

    if (state != State::disconnected || open == nullptr || open->wasDisconnectedElsewhere())
        return false;

    state = State::present;
    return true;
}

juce::MidiDeviceInfo LaunchpadPresence::findReturned (const juce::Array<juce::MidiDeviceInfo>& outputs) const
{
    if (state != State::lost)
        return {};

    const auto onlyOne = [&outputs] (auto&& matches) {
        juce::MidiDeviceInfo found;
        int count = 0;

        for (const auto& listed : outputs)
            if (matches (listed))
                found = ++count == 1 ? listed : juce::MidiDeviceInfo();

        return count == 1 ? found : juce::MidiDeviceInfo();
    };

    int sameName = 0;

    for (const auto& listed : outputs)
        sameName += listed.name == device.name ? 1 : 0;

    if (sameName > 0)
        return onlyOne ([this] (const juce::MidiDeviceInfo& listed) { return listed.name == device.name; });

    const auto stable = stablePortName (device.name);
    return onlyOne ([&stable] (const juce::MidiDeviceInfo& listed) { return stablePortName (listed.name) == stable; });
}

bool LaunchpadPresence::reselect (const juce::MidiDeviceInfo& listed)
{
    const juce::ScopedValueSetter<bool> changing (reselecting, true);

    // Choosing the identifier already selected does nothing on the platform.
    if (midiDevices.getDefaultOutputIdentifier() == listed.identifier)
        midiDevices.setDefaultOutput ({});

    midiDevices.setDefaultOutput (listed.identifier);
    auto* output = midiDevices.getDefaultOutput();

    if (output == nullptr || output->getDeviceInfo().name != listed.name)
        return false;

    device = output->getDeviceInfo();
    state = State::present;
    return true;
}

} // namespace ledra
