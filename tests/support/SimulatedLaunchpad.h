#pragma once

#include "launchpad_model.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace sim
{

/** Something plugged in that receives MIDI. */
class OutputDevice
{
public:
    virtual ~OutputDevice() = default;

    /** A message that reached the device. */
    virtual void receive (const juce::MidiMessage& message) = 0;

    /** Power comes back after a replug or a sleep: the device starts afresh. */
    virtual void powerOn() {}

    /** Messages that reached the device. */
    std::atomic<int> sendCount {0};

    /** Messages sent to a port of this device after it went away: swallowed. */
    std::atomic<int> droppedCount {0};

    /** A driver that throws on send. No platform does this (JUCE ignores send
        errors); it stays as an explicit test choice for the program's guards. */
    std::atomic<bool> throwOnSend {false};
};

/** An output that keeps every message it was sent. */
class RecordingOutput : public OutputDevice
{
public:
    void receive (const juce::MidiMessage& message) override;
    std::vector<juce::MidiMessage> messages() const;

    /** When the last message arrived (the high-resolution counter, ms). */
    std::atomic<double> lastReceivedMs {0.0};

private:
    mutable std::mutex lock;
    std::vector<juce::MidiMessage> received;
};

/** A Launchpad of the Mini MK3 / X / Pro MK3 family as its programmer's
    reference describes it, on the model the JACK stand-in also uses
    (launchpad_model.c). It starts in Live mode, showing its own view. In
    Programmer mode (which it enters dark) it takes lighting SysEx with its
    model's header: up to its model's number of colour entries, each a
    lighting type (0 static: palette index; 1 flashing: two palette indices;
    2 pulsing: palette index; 3 RGB: three 7-bit values) and an LED index.
    Lighting sent in Live mode has no effect. It answers the device inquiry
    (see answers()). A message it cannot take is ignored and counted. A power
    cycle brings it back in Live mode. */
class InputDevice;

class Launchpad : public OutputDevice
{
public:
    enum class Mode
    {
        live,
        programmer
    };

    /** What one LED shows of ours. */
    struct Colour
    {
        enum class Kind
        {
            rgb,
            palette,
            flashing,
            pulsing
        };

        int red = 0, green = 0, blue = 0;
        Kind kind = Kind::rgb;
        int palette = 0, paletteB = 0;

        /** RGB 0, 0, 0 or palette entry 0 (off). */
        bool isDark() const noexcept;
        bool operator== (const Colour& o) const noexcept;
        bool operator!= (const Colour& o) const noexcept { return ! operator== (o); }
    };

    /** keepHistory: remember every message for messages(); long runs turn it off. */
    explicit Launchpad (bool keepHistory = true, lp_model model = LP_MINI_MK3, bool bootloader = false);

    void receive (const juce::MidiMessage& message) override;
    void powerOn() override;

    lp_model model() const noexcept { return deviceModel; }
    Mode mode() const;

    /** Messages it could not take (malformed, another model's, too many entries). */
    int unparsedCount() const;

    /** Lighting messages that arrived in Live mode and so showed nothing. */
    int ignoredInLiveCount() const;

    int modeSwitchCount() const;
    int lightingMessageCount() const;
    int lastLightingEntryCount() const;

    /** What it sent back, in order (its answers to the device inquiry). */
    std::vector<juce::MidiMessage> answers() const;

    /** Called with each answer as the device sends it (on the thread that
        sent it the question), e.g. to deliver it to the program's input. */
    std::function<void (const juce::MidiMessage&)> onAnswer;

    /** What LED index (11..99) shows of ours: dark in Live mode. */
    Colour led (int index) const;

    /** The grid pad at (row, column), row 0 at the top. */
    Colour pad (int row, int column) const;

    bool allLedsDark() const;
    int litPadCount() const;
    int litPadsInColumn (int column) const;

    /** True in Programmer mode with at least one LED of ours lit. */
    bool showsOurPicture() const;

    /** The grid, one character per pad ('.' dark), for failure messages. */
    juce::String describeGrid() const;

    /** Messages in the order received (for byte checks). */
    std::vector<juce::MidiMessage> messages() const;

    /** The message the device sends when a button (an LED index) is pressed
        or released, as its mode makes it; an empty message when none. */
    juce::MidiMessage button (int index, bool pressed) const;

    /** Its port's other direction, where it answers and its buttons send. */
    void connectInput (std::shared_ptr<InputDevice> input);

    /** Presses or releases a button as a finger does: its message goes to
        the program through the device's input. False when none went (no
        input, none listening, or nothing sent for that button). */
    bool press (int index);
    bool release (int index);

    /** Sends any message from the device, as if it sent it. */
    bool sendFromDevice (const juce::MidiMessage& message);

    /** Answers (to the device inquiry, to a readback) are sent (true) or withheld. */
    std::atomic<bool> answersInquiry {true};

    /** The next this many messages reach nobody, as on a connection whose
        first cycles the peer does not take yet. */
    std::atomic<int> losesNext {0};

private:
    mutable std::mutex lock;
    const lp_model deviceModel;
    const bool inBootloader;
    lp_device device;
    int modeSwitches = 0;
    int lightingMessages = 0;
    int lastEntries = 0;
    bool keepMessages = true;
    std::vector<juce::MidiMessage> received;
    std::vector<juce::MidiMessage> sentBack;
    std::shared_ptr<InputDevice> input;
};

} // namespace sim
