#pragma once

#include "app/MidiDevices.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace sim
{

/** Something that receives what is sent to a simulated output. */
class OutputDevice
{
public:
    virtual ~OutputDevice() = default;

    /** Called for every message sent to the device. */
    virtual void receive (const juce::MidiMessage& message) = 0;

    /** An unplugged device throws on every send, as a vanished device does. */
    std::atomic<bool> unplugged {false};
    std::atomic<int> sendCount {0};
};

/** An output that keeps every message it was sent. */
class RecordingOutput : public OutputDevice
{
public:
    void receive (const juce::MidiMessage& message) override;
    std::vector<juce::MidiMessage> messages() const;

private:
    mutable std::mutex lock;
    std::vector<juce::MidiMessage> received;
};

/** A Launchpad Mini MK3 in its programmer's-reference behaviour: it parses
    every message into its mode and the colours of its 81 LEDs, and counts the
    messages it could not make sense of. */
class Launchpad : public OutputDevice
{
public:
    enum class Mode
    {
        live,
        programmer
    };

    struct Colour
    {
        int red = 0, green = 0, blue = 0;

        bool isDark() const noexcept { return red == 0 && green == 0 && blue == 0; }
        bool operator== (const Colour& o) const noexcept { return red == o.red && green == o.green && blue == o.blue; }
    };

    /** keepHistory: remember every message for messages(); long runs turn it off. */
    explicit Launchpad (bool keepHistory = true);

    void receive (const juce::MidiMessage& message) override;

    Mode mode() const;
    int unparsedCount() const;
    int modeSwitchCount() const;
    int lightingMessageCount() const;
    int lastLightingEntryCount() const;

    /** Colour of the LED with this programmer-mode index (11..99). */
    Colour led (int index) const;

    /** Colour of the grid pad at (row, column), row 0 at the top. */
    Colour pad (int row, int column) const;

    bool allLedsDark() const;
    int litPadCount() const;
    int litPadsInColumn (int column) const;

    /** A picture of the grid, one character per pad ('.' dark), for failure messages. */
    juce::String describeGrid() const;

    /** Messages in the order received (for byte checks). */
    std::vector<juce::MidiMessage> messages() const;

private:
    static bool isLedIndex (int index) noexcept;
    bool parse (const juce::uint8* data, int size);

    mutable std::mutex lock;
    Mode currentMode = Mode::live;
    std::array<Colour, 100> leds {};
    int unparsed = 0;
    int modeSwitches = 0;
    int lightingMessages = 0;
    int lastEntries = 0;
    bool keepMessages = true;
    std::vector<juce::MidiMessage> received;
};

/** The input side of a simulated port: test code feeds it from any thread,
    as a DAW would; while started it delivers to the program's callback. */
class InputDevice
{
public:
    /** Delivers one message now on the calling thread; false when no port is listening. */
    bool send (const juce::MidiMessage& message);
    bool send (std::initializer_list<int> bytes);

    bool isListening() const;

private:
    friend class Devices;
    class Port;

    mutable std::mutex lock;
    juce::MidiInputCallback* callback = nullptr;
    bool started = false;
};

/** The simulated device world: the lists, the open ports and the default
    output (the Launchpad selection), with the device manager's synchronous
    change notification. Devices can be added, removed and unplugged while
    the program runs. */
class Devices : public MidiDevices
{
public:
    Devices();
    ~Devices() override;

    /** Adds an output device to the list; returns it for inspection. */
    std::shared_ptr<OutputDevice> addOutput (const juce::String& name, const juce::String& identifier, std::shared_ptr<OutputDevice> device);
    std::shared_ptr<Launchpad> addLaunchpad (const juce::String& name = "Launchpad Mini MK3 LPMiniMK3 MIDI Out",
                                             const juce::String& identifier = "lp-out-1");
    std::shared_ptr<InputDevice> addInput (const juce::String& name, const juce::String& identifier);

    /** A virtual port: an input and an output of one name. */
    struct VirtualPort
    {
        std::shared_ptr<InputDevice> input;
        std::shared_ptr<RecordingOutput> output;
    };
    VirtualPort addVirtualPort (const juce::String& name);

    void removeOutput (const juce::String& identifier);
    void removeInput (const juce::String& identifier);

    /** Makes an output throw on every send (or work again). */
    void unplug (const juce::String& identifier, bool isUnplugged = true);

    /** Sets the default output before the program starts, as a remembered
        setup would, without a change message. */
    void rememberDefaultOutput (const juce::String& identifier);

    int changeMessageCount() const { return changeMessages; }
    int openInputCount() const;

    // MidiDevices
    void attachDeviceManager (juce::AudioDeviceManager*) override {}
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;
    juce::String getDefaultOutputIdentifier() override;
    MidiOutputPort* getDefaultOutput() override;
    void setDefaultOutput (const juce::String& identifier) override;
    void addChangeListener (juce::ChangeListener* listener) override;
    void removeChangeListener (juce::ChangeListener* listener) override;

private:
    class OutputPort;

    struct OutputEntry
    {
        juce::MidiDeviceInfo info;
        std::shared_ptr<OutputDevice> device;
    };

    struct InputEntry
    {
        juce::MidiDeviceInfo info;
        std::shared_ptr<InputDevice> device;
    };

    void openDefault (const juce::String& identifier);

    mutable std::mutex listLock;
    std::vector<OutputEntry> outputs;
    std::vector<InputEntry> inputs;
    std::unique_ptr<OutputPort> defaultOutput;
    juce::ChangeBroadcaster broadcaster;
    int changeMessages = 0;
};

} // namespace sim
