#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace ledra
{

class AppProcessor;
class DeviceControls;

/** The state of the devices as the window knows it, in the few states a
    musician needs to tell apart, and the words for them. Plain values, so
    the editor can compare one tick's state with the last. */
struct DeviceStatus
{
    enum class Launchpad
    {
        none,               // no Launchpad chosen
        takenOver,          // chosen, listed and in programmer mode
        buttonsUnavailable, // taken over, but its input could not be opened
        bootloader,         // it answered from its bootloader: not taken over
        disconnected,       // another program removed the connection to it
        lost                // chosen but gone: waiting for it to come back
    };

    enum class Audio
    {
        noInput, // no audio device running with an input
        silent,  // blocks arrive, but nothing above silence
        arriving // the meter moves
    };

    enum class Port
    {
        none,         // no port chosen
        missing,      // chosen but not listed: waiting for the DAW to make it
        refused,      // chosen, but it is the Launchpad's own port
        disconnected, // open, but another program removed its connections
        opened,       // open, nothing received yet
        receiving,    // open, and the DAW sent something within quietAfterMs
        quiet         // open, and nothing for quietAfterMs
    };

    /** How long a port may be silent before it counts as quiet. */
    static constexpr double quietAfterMs = 3000.0;

    bool inDawMode = false;
    Launchpad launchpad = Launchpad::none;
    int launchpadModel = -1;         // the model taken over, when known
    Audio audio = Audio::noInput;    // Audio mode only
    int inputs = 0;                  // the running device's active inputs (Audio mode)
    Port port = Port::none;          // DAW mode only
    bool hui = false;                // the open port speaks HUI
    bool otherProtocol = false;      // the host speaks the protocol not chosen
    bool settingsUnreadable = false; // started from defaults: the files could not be read
    bool logNotKept = false;         // the log's file cannot be written

    /** Reads the state of the devices, and the mode and meter from the processor. */
    static DeviceStatus of (const AppProcessor& processor, const DeviceControls& devices);

    bool operator== (const DeviceStatus& other) const noexcept;
    bool operator!= (const DeviceStatus& other) const noexcept { return ! operator== (other); }

    /** How a phrase reads: nothing chosen, working, or needing attention. */
    enum class Tone
    {
        idle,
        good,
        attention
    };

    struct Phrase
    {
        juce::String text;
        Tone tone;
    };

    /** The Launchpad's phrase, then the audio's (Audio mode) or the port's
        (DAW mode), then "Log not kept" while it is not; only the unreadable
        settings while they are said. */
    std::vector<Phrase> phrases() const;

    /** The Launchpad's phrase, then the audio's or the port's. */
    std::vector<Phrase> devicePhrases() const;

    /** The phrases as one line of text. */
    juce::String text() const;

    static juce::String textOf (const std::vector<Phrase>& phrases);

    /** The phrases for a line of the given width: with the log not kept and
        no room for all, the audio's or the port's phrase is left out. */
    std::vector<Phrase> phrasesWithin (const std::function<float (const juce::String&)>& widthOf, float available) const;

    static const juce::String separator;
};

} // namespace ledra
