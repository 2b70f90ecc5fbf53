#pragma once

#include "devices/McuQuestions.h"
#include "grid/McuMeterState.h"
#include "midi/MidiDevices.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace ledra
{

/** The DAW's Mackie Control port: its input and output opened by name, and
    what arrives on the input, on the MIDI thread: the inbound ring, the
    count for the rate line, the first messages in the log, and the decoded
    meters and arms in the meter state. The only things it sends are the
    Mackie Control's answers to the hosts' questions: which surface it is
    (Ardour's Universal Pro profile sends nothing until answered), its
    version (Live) and its serial number (Cakewalk sends nothing until
    answered). Each request is answered once. */
class McuPort : public juce::MidiInputCallback
{
public:
    /** Milliseconds of the clock the meter state's staleness runs on. */
    using Clock = std::function<double()>;

    static constexpr int probeMessages = 20;
    /** Bytes of one inbound message shown in a probe line; longer ones are cut. */
    static constexpr int probeMaxBytes = 32;

    McuPort (MidiDevices& devices, ledra::McuMeterState& state, Clock clock);
    ~McuPort() override;

    /** Closes, then opens the input and output of this name. The Launchpad's
        own port is refused. True when the input opened. */
    bool open (const juce::String& name);

    /** Stops and closes both; writes the close line in any case. */
    void close();

    bool isOpen() const noexcept { return input != nullptr; }

    /** Message thread, after each listing of the devices: notes (and logs
        once) that another program removed the port's connections, or that
        they are back. True when that changed. */
    bool followConnection();

    /** True while another program keeps the port's connections removed. */
    bool isDisconnectedElsewhere() const noexcept { return disconnectedElsewhere; }

    /** For the window's status line: the last open refused the name as the
        Launchpad's own port; milliseconds on the clock since the DAW last
        sent anything (since the port opened, if nothing came since); and
        whether anything came since it opened. */
    bool refusedLaunchpadPort = false;
    double quietMs() const;
    bool heardSinceOpen() const;

    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Message thread, every tick: answers each question that arrived since
        the last call, once per request. */
    void answerQuestions();

    /** Message thread: sends the surface's own messages (a button) to the
        host. False when the port is closed or has no way back to the host. */
    bool sendToHost (const std::uint8_t* data, int size);

    /** Requests of one kind waiting for the next tick beyond this many are
        not answered: a host flooding its questions gets no flood back. */
    static constexpr int maxWaitingRequests = 16;

    std::unique_ptr<MidiInputPort> input;
    std::unique_ptr<MidiOutputPort> output;
    juce::String openName;
    std::atomic<int> inboundCount {0};
    std::atomic<int> probeRemaining {0};

private:
    void logAnswerCounts();

    MidiDevices& midiDevices;
    ledra::McuMeterState& mcuState;
    Clock clock;
    std::array<std::atomic<int>, mcu::questionCount> requestsWaiting {}; // written on the MIDI thread
    std::array<int, mcu::questionCount> answeredSinceOpen {};
    bool answerFailureLogged = false;
    bool disconnectedElsewhere = false;
    double openedAtMs = 0.0;
    std::atomic<double> lastInboundMs {0.0}; // written on the MIDI thread

    JUCE_DECLARE_NON_COPYABLE (McuPort)
};

} // namespace ledra
