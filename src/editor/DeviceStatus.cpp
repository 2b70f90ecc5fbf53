#include "editor/DeviceStatus.h"

#include "editor/DeviceControls.h"
#include "grid/LaunchpadModel.h"
#include "platform/Log.h"
#include "processor/AppProcessor.h"
#include "processor/ParameterIds.h"

namespace ledra
{

const juce::String DeviceStatus::separator = juce::String::fromUTF8 ("  \xc2\xb7  ");

namespace
{
    DeviceStatus::Launchpad launchpadOf (const LaunchpadPresence& presence)
    {
        switch (presence.getState())
        {
            case LaunchpadPresence::State::present:
                return DeviceStatus::Launchpad::takenOver;
            case LaunchpadPresence::State::disconnected:
                return DeviceStatus::Launchpad::disconnected;
            case LaunchpadPresence::State::lost:
                return DeviceStatus::Launchpad::lost;
            case LaunchpadPresence::State::none:
                break;
        }

        return DeviceStatus::Launchpad::none;
    }

    DeviceStatus::Audio audioOf (const AppProcessor& processor, const DeviceControls& devices)
    {
        // The meter is at exactly 0 only after a long silence, so audio that
        // moves it at all has arrived.
        const float silence = juce::Decibels::decibelsToGain (LevelMeter::silenceDb);

        for (const auto& channel : processor.levelMeter().channels)
            if (channel.level.load (std::memory_order_relaxed) > silence)
                return DeviceStatus::Audio::arriving;

        auto* device = devices.audioDevice();

        if (device != nullptr && device->isPlaying() && ! device->getActiveInputChannels().isZero())
            return DeviceStatus::Audio::silent;

        return DeviceStatus::Audio::noInput;
    }

    DeviceStatus::Port portOf (const DeviceControls& devices)
    {
        const auto& port = devices.mcuPort();

        if (port.isOpen())
        {
            if (port.isDisconnectedElsewhere())
                return DeviceStatus::Port::disconnected;

            if (port.quietMs() >= DeviceStatus::quietAfterMs)
                return DeviceStatus::Port::quiet;

            return port.heardSinceOpen() ? DeviceStatus::Port::receiving : DeviceStatus::Port::opened;
        }

        if (devices.mcuPortName().isEmpty())
            return DeviceStatus::Port::none;

        return port.refusedLaunchpadPort ? DeviceStatus::Port::refused : DeviceStatus::Port::missing;
    }
} // namespace

DeviceStatus DeviceStatus::of (const AppProcessor& processor, const DeviceControls& devices)
{
    DeviceStatus status;
    status.inDawMode = processor.intParameter (ParameterIds::mode) == dawMode;
    status.settingsUnreadable = devices.settingsUnreadable();
    status.logNotKept = ! logIsKept();
    status.launchpad = launchpadOf (devices.launchpad());

    if (status.launchpad == Launchpad::takenOver)
    {
        status.launchpadModel = devices.launchpadModelIndex();

        if (devices.launchpadInBootloader())
            status.launchpad = Launchpad::bootloader;
        else if (! devices.launchpadButtonsOpen())
            status.launchpad = Launchpad::buttonsUnavailable;
    }

    if (status.inDawMode)
    {
        status.port = portOf (devices);
        status.hui = devices.mcuPort().isOpen() && devices.mcuPort().protocol() == DawProtocol::hui;
        status.otherProtocol = devices.mcuPort().isOpen() && devices.mcuPort().hostSpeaksTheOtherProtocol();
    }
    else
    {
        status.audio = audioOf (processor, devices);

        if (auto* device = devices.audioDevice(); device != nullptr && device->isPlaying())
            status.inputs = device->getActiveInputChannels().countNumberOfSetBits();
    }

    return status;
}

bool DeviceStatus::operator== (const DeviceStatus& other) const noexcept
{
    return inDawMode == other.inDawMode && launchpad == other.launchpad && launchpadModel == other.launchpadModel && audio == other.audio && inputs == other.inputs && port == other.port && hui == other.hui && otherProtocol == other.otherProtocol && settingsUnreadable == other.settingsUnreadable && logNotKept == other.logNotKept;
}

std::vector<DeviceStatus::Phrase> DeviceStatus::phrases() const
{
    // Until a choice is saved, what the musician sees are defaults: why comes first.
    if (settingsUnreadable)
        return {{"Settings could not be read; defaults used", Tone::attention}};

    auto result = devicePhrases();

    if (logNotKept)
        result.push_back ({"Log not kept", Tone::attention});

    return result;
}

std::vector<DeviceStatus::Phrase> DeviceStatus::devicePhrases() const
{
    std::vector<Phrase> result;

    switch (launchpad)
    {
        case Launchpad::none:
            result.push_back ({"No Launchpad chosen", Tone::idle});
            break;
        case Launchpad::takenOver:
            result.push_back ({(launchpadModel >= 0 ? juce::String (ledra::launchpadModel (launchpadModel).name) : juce::String ("Launchpad")) + " taken over", Tone::good});
            break;
        case Launchpad::buttonsUnavailable:
            result.push_back ({"Launchpad buttons unavailable", Tone::attention});
            break;
        case Launchpad::bootloader:
            result.push_back ({"Launchpad in its bootloader, not taken over", Tone::attention});
            break;
        case Launchpad::disconnected:
            result.push_back ({"Launchpad disconnected by another program", Tone::attention});
            break;
        case Launchpad::lost:
            result.push_back ({"Launchpad lost, waiting for it", Tone::attention});
            break;
    }

    if (! inDawMode)
    {
        // How many inputs the meter shows, and of how many, where more arrive.
        juce::String count;

        if (inputs > maxInputs)
            count << ", " << maxInputs << " of " << inputs << " inputs";
        else if (inputs > 0)
            count << ", " << inputs << (inputs == 1 ? " input" : " inputs");

        switch (audio)
        {
            case Audio::noInput:
                result.push_back ({"No audio input", Tone::attention});
                break;
            case Audio::silent:
                result.push_back ({"Audio input silent" + count, Tone::idle});
                break;
            case Audio::arriving:
                result.push_back ({"Audio arriving" + count, Tone::good});
                break;
        }

        return result;
    }

    // The host speaking the other protocol is what the musician must change first.
    if (otherProtocol && (port == Port::opened || port == Port::receiving || port == Port::quiet))
    {
        result.push_back ({hui ? "Host speaks Mackie Control: choose it" : "Host speaks HUI: choose HUI", Tone::attention});
        return result;
    }

    const juce::String open = hui ? "Port open, HUI" : "Port open";

    switch (port)
    {
        case Port::none:
            result.push_back ({"No port chosen", Tone::idle});
            break;
        case Port::missing:
            result.push_back ({"Port not found, waiting for it", Tone::attention});
            break;
        case Port::refused:
            result.push_back ({"Port refused: it is the Launchpad's own", Tone::attention});
            break;
        case Port::disconnected:
            result.push_back ({"Port disconnected by another program", Tone::attention});
            break;
        case Port::opened:
            result.push_back ({open, Tone::good});
            break;
        case Port::receiving:
            result.push_back ({open + ", receiving", Tone::good});
            break;
        case Port::quiet:
            result.push_back ({open + ", nothing received for 3 s", Tone::attention});
            break;
    }

    return result;
}

juce::String DeviceStatus::text() const
{
    return textOf (phrases());
}

juce::String DeviceStatus::textOf (const std::vector<Phrase>& phrases)
{
    juce::StringArray texts;

    for (const auto& phrase : phrases)
        texts.add (phrase.text);

    return texts.joinIntoString (separator);
}

std::vector<DeviceStatus::Phrase> DeviceStatus::phrasesWithin (const std::function<float (const juce::String&)>& widthOf, float available) const
{
    auto result = phrases();

    // The log's phrase is the one added to a line that was made to fit: where
    // the three are too wide, the audio's or the port's gives way to it.
    if (logNotKept && result.size() > 2 && widthOf (textOf (result)) > available)
        result.erase (result.end() - 2);

    return result;
}

} // namespace ledra
