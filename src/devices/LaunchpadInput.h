#pragma once

#include "midi/MessageRing.h"
#include "midi/MidiDevices.h"

#include <atomic>
#include <memory>

namespace ledra
{

/** The Launchpad's own input: the same device's port in the other
    direction, opened when the device is taken over and closed when it is
    given back. What the device sends (its buttons, its answers) arrives on
    the platform's MIDI thread and waits in a ring for the engine's tick,
    which takes it on the message thread: the MIDI thread never waits and
    never allocates, and a button held down sending a flood fills the ring
    and is counted, not queued without end. */
class LaunchpadInput : public juce::MidiInputCallback
{
public:
    /** Longest message kept (the device inquiry's answer is 17 bytes). */
    static constexpr int maxMessageBytes = 32;

    explicit LaunchpadInput (MidiDevices& devices);
    ~LaunchpadInput() override;

    enum class Opened
    {
        yes,
        notListed,    // no input pairs with the Launchpad's output
        couldNotOpen, // listed, but the platform would not open it (another program holds it)
    };

    /** Opens the input that pairs with the Launchpad's output of this name
        (closing the open one first). */
    Opened open (const juce::String& outputName);

    void close();

    bool isOpen() const noexcept { return input != nullptr; }

    /** The input's name, as opened. */
    juce::String name() const;

    /** True when another program removed the input's connection (a patchbay). */
    bool isDisconnectedElsewhere() const;

    /** The next message waiting, copied into out (maxMessageBytes); its size, 0 when none. */
    int take (std::uint8_t* out) noexcept;

    /** Messages dropped since the last call because the ring was full. */
    int takeDropped() noexcept { return dropped.exchange (0); }

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    MidiDevices& midiDevices;
    std::unique_ptr<MidiInputPort> input;
    MessageRing ring {8192};
    std::atomic<int> dropped {0};

    JUCE_DECLARE_NON_COPYABLE (LaunchpadInput)
};

} // namespace ledra
