#pragma once

#include "devices/McuQuestions.h"
#include "grid/DawButtons.h"
#include "grid/HuiDecoder.h"
#include "grid/McuMeterState.h"
#include "midi/MidiDevices.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace ledra
{

/** The DAW's surface port: its input and output opened by name, and what
    arrives on the input, on the MIDI thread: the inbound ring, the count for
    the rate line, the first messages in the log, and the decoded meters and
    arms in the meter state, in the protocol chosen (Mackie Control or HUI).
    Besides the buttons' messages, the only things it sends are answers: as a
    Mackie Control, to the hosts' questions: which surface it is (Ardour's
    Universal Pro profile sends nothing until answered), its version (Live)
    and its serial number (Cakewalk sends nothing until answered), each
    request once; as a HUI, to the host's keep-alive `90 00 00`, with
    `90 00 7F` every time (without it the host shows the surface offline). */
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

    /** Closes, then opens the input and output of this name, to speak this
        protocol. The Launchpad's own port is refused. True when the input opened. */
    bool open (const juce::String& name, DawProtocol protocol = DawProtocol::mackieControl);

    DawProtocol protocol() const noexcept { return speaking; }

    /** The host speaks the other protocol: a Mackie Control port hears a HUI
        keep-alive three times in a row, or a HUI port Mackie Control SysEx.
        Said once a port opening; shown until it closes. */
    bool hostSpeaksTheOtherProtocol() const noexcept { return otherProtocolHeard.load(); }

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

    /** Message thread, every tick: answers each question (Mackie Control) or
        keep-alive (HUI) that arrived since the last call, once per request. */
    void answerQuestions();

    /** Messages of the host no part of the surface reads, since the port opened. */
    int ignoredCount() const noexcept { return ignored.load(); }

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
    void answerPings();

    /** Sends one answer to the host; false when it cannot (said once per open). */
    bool sendAnswer (const juce::MidiMessage& answer, const char* what);
    void takeMackieMessage (const juce::uint8* data, int size, double now);
    void takeHuiMessage (const juce::uint8* data, int size, double now);

    MidiDevices& midiDevices;
    ledra::McuMeterState& mcuState;
    Clock clock;
    std::array<std::atomic<int>, mcu::questionCount> requestsWaiting {}; // written on the MIDI thread
    std::array<int, mcu::questionCount> answeredSinceOpen {};
    bool answerFailureLogged = false;
    bool disconnectedElsewhere = false;
    double openedAtMs = 0.0;
    std::atomic<double> lastInboundMs {0.0}; // written on the MIDI thread
    DawProtocol speaking = DawProtocol::mackieControl;

    // Written on the MIDI thread.
    HuiDecoder hui;
    std::atomic<int> pingsWaiting {0};
    std::atomic<double> lastPingMs {0.0};
    std::atomic<int> ignored {0};
    std::atomic<bool> otherProtocolHeard {false};
    int pingsInARow = 0; // Mackie Control: HUI keep-alives with nothing of Mackie Control between

    // The message thread's.
    bool hostPinging = false;
    int pingsAnswered = 0;
    bool otherProtocolSaid = false;

    JUCE_DECLARE_NON_COPYABLE (McuPort)
};

} // namespace ledra
