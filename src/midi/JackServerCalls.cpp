#include "midi/JackServerCalls.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ledra
{

struct JackServerCalls::State
{
    std::mutex lock;
    std::condition_variable changed;
    std::function<int()> call; // the call waiting to run
    bool running = false;      // a call is under way
    bool done = false;         // the last call returned
    int result = 0;
    bool stopping = false;
    std::thread worker;

    void work()
    {
        std::unique_lock<std::mutex> guard (lock);

        for (;;)
        {
            changed.wait (guard, [this] { return stopping || call != nullptr; });

            if (call == nullptr)
                return;

            auto next = std::move (call);
            call = nullptr;
            running = true;
            guard.unlock();
            const int value = next();
            guard.lock();
            running = false;
            done = true;
            result = value;
            changed.notify_all();
        }
    }
};

JackServerCalls::JackServerCalls()
    : state (std::make_shared<State>())
{
    // The thread keeps its state alive: it may outlive this object, stuck in a call.
    state->worker = std::thread ([shared = state] { shared->work(); });
}

JackServerCalls::~JackServerCalls()
{
    std::unique_lock<std::mutex> guard (state->lock);
    state->stopping = true;
    state->changed.notify_all();
    const bool stuck = state->running;
    guard.unlock();

    if (stuck)
        state->worker.detach();
    else
        state->worker.join();
}

bool JackServerCalls::runForResult (std::function<int()> call, int& result, int timeoutMs)
{
    std::unique_lock<std::mutex> guard (state->lock);

    if (state->running)
        return false;

    state->call = std::move (call);
    state->done = false;
    state->changed.notify_all();

    if (! state->changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return state->done; }))
    {
        state->call = nullptr; // if it never started, it never will
        return false;
    }

    result = state->result;
    return true;
}

bool JackServerCalls::run (std::function<void()> call, int timeoutMs)
{
    int ignored = 0;
    return runForResult ([c = std::move (call)] { c(); return 0; }, ignored, timeoutMs);
}

bool JackServerCalls::isAnswering() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return ! state->running;
}

} // namespace ledra
