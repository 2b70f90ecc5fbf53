#include "engine/LaunchpadButtons.h"

#include "grid/AudioStyles.h"
#include "platform/Log.h"
#include "processor/ParameterIds.h"

namespace ledra
{

namespace
{
    constexpr int orientations = 4;

    const char* describe (LaunchpadButtons::Ignored kind)
    {
        switch (kind)
        {
            case LaunchpadButtons::Ignored::notAButton:
                return "a message no button sends";
            case LaunchpadButtons::Ignored::noteOff:
                return "a note-off";
            case LaunchpadButtons::Ignored::liveLayout:
                return "a message of the device's own layouts (Live mode)";
            case LaunchpadButtons::Ignored::notTakenOver:
                return "a press before the device was in programmer mode";
            case LaunchpadButtons::Ignored::noWayToTheHost:
                return "a press for the DAW with its port closed or without a way back to it";
            case LaunchpadButtons::Ignored::flood:
                return "more messages than could be kept";
            case LaunchpadButtons::Ignored::count:
                break;
        }

        return "";
    }

    bool isGridPad (int index) noexcept
    {
        return index / 10 >= 1 && index / 10 <= 8 && index % 10 >= 1 && index % 10 <= 8;
    }

    bool isButtonAround (int index) noexcept
    {
        return (index >= 91 && index <= 98) || (index % 10 == 9 && index / 10 >= 1 && index / 10 <= 8);
    }

    juce::String hex (const std::uint8_t* data, int size)
    {
        juce::StringArray bytes;

        for (int i = 0; i < std::min (size, 8); ++i)
            bytes.add (juce::String::toHexString ((int) data[i]).paddedLeft ('0', 2));

        return bytes.joinIntoString (" ") + (size > 8 ? " ..." : "");
    }
} // namespace

LaunchpadButtons::LaunchpadButtons (MeterSource& meterToSet, DawPath& dawToTell)
    : meter (meterToSet),
      daw (dawToTell) {}

void LaunchpadButtons::take (const std::uint8_t* data, int size, bool dawMode, bool takenOver)
{
    if (size < 3 || data[0] == 0xF0)
        return ignore (Ignored::notAButton, data, std::max (size, 0));

    int status = data[0], value = data[2];
    const int index = data[1];

    // The device releases a pad with a note-on of velocity 0; a bridge may
    // pass that on as a note-off (PipeWire's JACK MIDI does): the same release.
    if (status == 0x80 && isGridPad (index))
        status = 0x90, value = 0;

    if ((status & 0xF0) == 0x80)
        return ignore (Ignored::noteOff, data, size);

    const bool note = status == 0x90, controller = status == 0xB0;

    if ((note && ! isGridPad (index)) || (controller && ! isButtonAround (index)) || ((status & 0xE0) == 0x80 && (status & 0x0F) != 0) || ((status & 0xF0) == 0xB0 && (status & 0x0F) != 0))
        return ignore (Ignored::liveLayout, data, size);

    if (! note && ! controller)
        return ignore (Ignored::notAButton, data, size);

    if (! takenOver)
        return ignore (Ignored::notTakenOver, data, size);

    if (value > 0)
        press (index, dawMode);
    else
        release (index);
}

void LaunchpadButtons::dropped (int count)
{
    if (count <= 0)
        return;

    ignored[(size_t) Ignored::flood] += count - 1;
    ignore (Ignored::flood, nullptr, 0);
}

void LaunchpadButtons::press (int ledIndex, bool dawMode)
{
    // A release the device never sent (or that was lost): let go first.
    if (down[(size_t) ledIndex])
        release (ledIndex);

    ++presses;
    const auto what = buttonAction (ledIndex, dawMode, meter.intParameter (ParameterIds::orientation));
    auto& held = holding[(size_t) ledIndex];
    held = {what, false};
    down.set ((size_t) ledIndex);
    act (what, true, held.toHost);
}

void LaunchpadButtons::release (int ledIndex)
{
    if (! down[(size_t) ledIndex])
        return;

    down.reset ((size_t) ledIndex);
    auto& held = holding[(size_t) ledIndex];

    // The host hears the release of what it heard pressed, whatever changed meanwhile.
    if (held.toHost)
        daw.pressButton (held.press.action, held.press.strip, false);

    held = {};
}

void LaunchpadButtons::releaseHeld()
{
    for (size_t index = 0; index < down.size(); ++index)
        if (down[index])
            release ((int) index);
}

void LaunchpadButtons::act (const ButtonPress& what, bool pressed, bool& toHost)
{
    const auto cycle = [this] (const char* id, int step, int count) {
        const int now = meter.intParameter (id);
        meter.setIntParameter (id, ((now + step) % count + count) % count);
    };

    switch (what.action)
    {
        case ButtonAction::bankLeft:
        case ButtonAction::bankRight:
        case ButtonAction::channelLeft:
        case ButtonAction::channelRight:
        case ButtonAction::recordReady:
            toHost = daw.pressButton (what.action, what.strip, pressed);

            if (! toHost)
                ignore (Ignored::noWayToTheHost, nullptr, 0);

            break;
        case ButtonAction::clearClip:
            daw.clearClip (what.strip);
            break;
        case ButtonAction::previousStyle:
            cycle (ParameterIds::meterStyle, -1, (int) meterStyleNames.size());
            break;
        case ButtonAction::nextStyle:
            cycle (ParameterIds::meterStyle, 1, (int) meterStyleNames.size());
            break;
        case ButtonAction::previousOrientation:
            cycle (ParameterIds::orientation, -1, orientations);
            break;
        case ButtonAction::nextOrientation:
            cycle (ParameterIds::orientation, 1, orientations);
            break;
        case ButtonAction::switchMode:
            meter.setIntParameter (ParameterIds::mode, meter.intParameter (ParameterIds::mode) == dawMode ? audioMode : dawMode);
            break;
        case ButtonAction::none:
            break;
    }
}

void LaunchpadButtons::ignore (Ignored kind, const std::uint8_t* data, int size)
{
    ++ignored[(size_t) kind];

    // One line per kind: a stuck button or a chatty device does not fill the log.
    if (said[(size_t) kind])
        return;

    said[(size_t) kind] = true;
    logLine (juce::String ("Launchpad buttons: ignored ") + describe (kind) + (size > 0 ? " (" + hex (data, size) + ")" : juce::String()) + "; more are counted");
}

void LaunchpadButtons::logAndForgetCounts()
{
    juce::StringArray counts;

    for (size_t kind = 0; kind < ignored.size(); ++kind)
        if (ignored[kind] > 0)
            counts.add (juce::String (ignored[kind]) + " " + describe ((Ignored) kind));

    if (presses > 0 || ! counts.isEmpty())
        logLine ("Launchpad buttons: " + juce::String (presses) + " presses" + (counts.isEmpty() ? juce::String() : "; ignored: " + counts.joinIntoString (", ")));

    ignored.fill (0);
    said.fill (false);
    presses = 0;
}

} // namespace ledra
