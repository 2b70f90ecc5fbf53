#pragma once

#include "SimulatedLaunchpad.h"
#include "midi/JuceMidi.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sim
{

class Platform;

/** How the platform's MIDI behaves, from JUCE 7.0.5's sources. */
enum class Os
{
    /** ALSA: identifiers are sequencer client numbers, new after a replug;
        all inputs share one delivery thread that exits when the last input
        stops, and an input started before it exited receives nothing. */
    linux,
    /** WinMM: identifiers are device paths, the same after a replug; each
        input delivers on the driver's thread; an input open in one program
        cannot be opened again. */
    windows
};

/** The DAW's side of a port: what it sends arrives at the inputs a program
    has open on it, on that program's MIDI thread. */
class InputDevice
{
public:
    /** Sends one message and waits until the program's MIDI thread took it;
        true when a started input delivered it to its callback. False at once
        when no program has the port open, and after the timeout when the
        program's MIDI thread never took it (a deaf input). */
    bool send (const juce::MidiMessage& message, int timeoutMs = 5000);
    bool send (std::initializer_list<int> bytes, int timeoutMs = 5000);

    /** True when a program has a started input on this port. */
    bool isListening() const;

private:
    friend class MidiWorld;
    friend class Platform;
    class MidiWorld* world = nullptr;
    int entry = -1;
};

/** The devices plugged into the computer, for one or more runs of the
    program: outputs, inputs, unplugging and replugging, sleep. */
class MidiWorld
{
public:
    explicit MidiWorld (Os os = Os::linux);
    ~MidiWorld();

    Os getOs() const noexcept { return os; }

    std::shared_ptr<OutputDevice> addOutput (const juce::String& name, const juce::String& identifier, std::shared_ptr<OutputDevice> device);
    /** A Launchpad's port in both directions, one name and identifier (as
        ALSA lists a port): it answers through its input and presses its
        buttons there (Launchpad::press). withInput false: the output alone. */
    std::shared_ptr<Launchpad> addLaunchpad (const juce::String& name = "Launchpad Mini MK3 LPMiniMK3 MIDI Out",
                                             const juce::String& identifier = "lp-out-1",
                                             lp_model model = LP_MINI_MK3,
                                             bool withInput = true,
                                             bool bootloader = false);
    std::shared_ptr<InputDevice> addInput (const juce::String& name, const juce::String& identifier);

    /** A virtual port: an input and an output of one name. */
    struct VirtualPort
    {
        std::shared_ptr<InputDevice> input;
        std::shared_ptr<RecordingOutput> output;
    };
    VirtualPort addVirtualPort (const juce::String& name);

    /** The ports with this identifier leave the lists; ports a program has
        open on them swallow what is sent (counted on the device). */
    void unplug (const juce::String& identifier);

    /** Plugs in again what was unplugged under this identifier; the device
        powers on afresh. On Linux it comes back under a new identifier, on
        Windows under the same; returns it. */
    juce::String replug (const juce::String& identifier);
    juce::String replug (const juce::String& identifier, const juce::String& newIdentifier);

    /** Every port of this name leaves (a DAW closing its virtual port), or comes back. */
    void unplugNamed (const juce::String& name);
    void replugNamed (const juce::String& name);

    /** The computer sleeps: every device goes away; on waking they return
        (on Linux under new identifiers) and power on afresh. The time asleep
        is added to the platform's count of time suspended (the monotonic
        clocks programs pace themselves by stand still meanwhile). */
    void sleep();
    void wake (double sleptMs = 60000.0);

    /** The platform's count of time suspended since it started, in ms. */
    double suspendedMs() const { return suspended.load(); }

    /** Times any program listed the devices. */
    int listingCount() const;

    /** Inputs programs have open on devices, and of those the started ones. */
    int openInputCount() const;

private:
    friend class Platform;
    friend class InputDevice;

    struct Plug
    {
        std::atomic<bool> alive {true};
    };

    struct Entry
    {
        juce::MidiDeviceInfo info;
        bool isInput = false;
        bool plugged = true;
        std::shared_ptr<Plug> plug = std::make_shared<Plug>();
        std::shared_ptr<OutputDevice> device;
        std::shared_ptr<InputDevice> input;
    };

    void unplugWhere (const std::function<bool (const Entry&)>& matches);
    juce::String nextIdentifier (const juce::String& identifier);
    void replugEntry (Entry& entry, const juce::String& newIdentifier);
    juce::Array<juce::MidiDeviceInfo> list (bool inputs);
    void registerPlatform (Platform* platform);
    void unregisterPlatform (Platform* platform);
    bool deliver (int entry, const juce::MidiMessage& message, int timeoutMs);
    bool isListening (int entry) const;

    const Os os;
    mutable std::mutex lock;
    std::vector<Entry> entries;
    std::vector<Platform*> platforms;
    int listings = 0;
    std::atomic<double> suspended {0.0};
    int replugs = 0;
};

/** One run of the program's view of the platform's MIDI through JUCE 7.0.5:
    the lists, ports that swallow what is sent to a device that went away,
    the input thread(s), and the device manager's default output, which
    ignores the identifier already selected, restarts the audio callbacks on
    a change and tells its listeners synchronously. */
class Platform : public ledra::JuceMidi
{
public:
    explicit Platform (MidiWorld& world);
    ~Platform() override;

    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback* callback) override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;
    bool inputsShareOneThread() const override;

    void attach (juce::AudioDeviceManager* manager, const juce::XmlElement* restoredSetup) override;
    juce::String getDefaultOutputIdentifier() override;
    Output* getDefaultOutput() override;
    void setDefaultOutput (const juce::String& identifier) override;
    void addChangeListener (juce::ChangeListener* listener) override;
    void removeChangeListener (juce::ChangeListener* listener) override;

    /** Change messages sent for the default output. */
    int changeMessageCount() const noexcept { return changeMessages; }

    /** True while the shared input thread runs (Linux). */
    bool inputThreadRunning() const;

    /** When the input thread last took a message to deliver (milliseconds). */
    double lastDeliveryMs() const noexcept { return lastDelivery.load(); }

private:
    friend class MidiWorld;
    class SimInput;
    class SimOutput;

    struct Delivery
    {
        std::mutex lock;
        std::condition_variable done;
        int pending = 0;
        bool delivered = false;

        void finish (bool wasDelivered);
    };

    struct Event
    {
        int port;
        juce::MidiMessage message;
        std::shared_ptr<Delivery> delivery;
    };

    struct PortState
    {
        int entry;
        juce::MidiInputCallback* callback;
        std::shared_ptr<MidiWorld::Plug> plug; // the device as it was plugged when the port opened
        std::atomic<bool> enabled {false};
    };

    // called with the world's lock held
    void enqueue (int entry, const juce::MidiMessage& message, const std::shared_ptr<Delivery>& delivery);
    bool hasStartedPortOn (int entry) const;
    int openPortsOn (int entry, bool startedOnly) const;

    int addPort (int entry, juce::MidiInputCallback* callback);
    void removePort (int port);
    void enablePort (int port, bool enable);

    void registerCallback();
    void unregisterCallback();
    void startThread();
    void run();
    void deliver (Event& event);

    MidiWorld& world;

    // The program's input ports and what delivers to them.
    mutable std::mutex portLock; // JUCE's callback lock: held while delivering and while removing a port
    std::map<int, std::unique_ptr<PortState>> ports;
    int nextPort = 0;

    std::mutex queueLock;
    std::condition_variable queueSignal;
    std::deque<Event> queue;
    bool closing = false;

    mutable std::mutex threadLock;
    std::thread thread;
    bool threadHandle = false; // JUCE's thread handle: set until the thread function returns
    std::atomic<bool> threadShouldExit {false};
    int activeCallbacks = 0;

    // The device manager's default output.
    juce::AudioDeviceManager* deviceManager = nullptr;
    juce::ChangeBroadcaster ownBroadcaster;
    std::unique_ptr<Output> defaultOutput;
    juce::MidiDeviceInfo defaultInfo;
    int changeMessages = 0;
    int restarts = 0;
    std::atomic<double> lastDelivery {0.0};
};

} // namespace sim
