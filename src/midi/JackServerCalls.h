#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace ledra
{

/** Runs the calls that wait for the JACK server (connect, disconnect, close)
    on a thread of their own. A server that stops answering (stopped,
    hung) holds up nothing but that thread: libjack has no timeout of its
    own, so the caller waits up to a deadline and then goes on as if the
    call had failed. While a call is still under way the server counts as
    not answering, and further calls fail at once. */
class JackServerCalls
{
public:
    /** Far beyond what a busy server takes (a period or two), well within a quit. */
    static constexpr int deadlineMs = 1500;

    JackServerCalls();

    /** A call still under way is left to its thread, which ends with it. */
    ~JackServerCalls();

    /** Runs a call; true when it returned in time, its result in result. */
    bool runForResult (std::function<int()> call, int& result, int timeoutMs = deadlineMs);

    /** Runs a call whose result does not matter; true when it returned in time. */
    bool run (std::function<void()> call, int timeoutMs = deadlineMs);

    /** False while a call that ran out of time is still waiting for the server. */
    bool isAnswering() const;

private:
    struct State;
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (JackServerCalls)
};

} // namespace ledra
