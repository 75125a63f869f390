#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// Work that may never return, on a thread of its own. A MIDI service's client open waits for
// as long as the service has stopped (a JACK server under SIGSTOP), and nothing interrupts
// it; so the caller waits for the work only as long as it chooses, and may then abandon it.
// An abandoned thread is never joined: it keeps its work and its result to itself (nothing
// of the caller's is touched, `done` is not called) and lets them go if it ever finishes.
// A program that abandoned one ends through MainExitStatus, since returning from main would
// run static destructors under the feet of a thread still inside a library.

namespace bounded_work_detail {
// How many abandoned threads still run.
std::atomic<int>& Abandoned();
} // namespace bounded_work_detail

template <typename Result> class BoundedWork
{
public:
    // Starts `work` at once. `done`, when given, is called on the work's thread as it
    // finishes, unless the work was abandoned first; it must not block.
    explicit BoundedWork(std::function<Result()> work, std::function<void()> done = nullptr)
        : state_(std::make_shared<State>())
    {
        state_->done = std::move(done);
        thread_ = std::thread([state = state_, work = std::move(work)] {
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(work());
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(state->mutex);
            state->result = std::move(result);
            state->error = error;
            state->finished = true;
            if (state->abandoned)
                --bounded_work_detail::Abandoned();
            else if (state->done)
                state->done();
            state->changed.notify_all();
        });
    }
    // Abandons the work if it still runs.
    ~BoundedWork() { Abandon(); }
    BoundedWork(const BoundedWork&) = delete;
    BoundedWork& operator=(const BoundedWork&) = delete;

    // True once the work has finished; false when `deadline` came first.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        return state_->changed.wait_until(lock, deadline, [&] { return state_->finished; });
    }

    bool Finished() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->finished;
    }

    // Once finished (and not abandoned): what the work returned; throws what it threw.
    Result Take()
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->error)
            std::rethrow_exception(state_->error);
        return std::move(*state_->result);
    }

    // Lets go of the work: joins its thread when it has finished, else leaves it running.
    void Abandon()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (!state_->finished) {
                state_->abandoned = true;
                ++bounded_work_detail::Abandoned();
            }
        }
        if (state_->abandoned)
            thread_.detach();
        else
            thread_.join();
    }

private:
    // Shared with the thread, which may outlive this object.
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool finished = false;
        bool abandoned = false;
        std::optional<Result> result;
        std::exception_ptr error;
        std::function<void()> done;
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
};

// Runs `call` on a thread of its own and waits until it returns, until `answering` (asked
// every few milliseconds, on the caller's thread) says the service the call waits on has
// stopped answering, or until `bound`, whichever comes first. True when it returned; throws
// what it threw. A call that did not return is abandoned with whatever it holds: the caller
// must never touch that again.
bool CallWhileAnswering(std::function<void()> call, const std::function<bool()>& answering,
                        std::chrono::milliseconds bound);

// Whether an abandoned thread still runs.
bool AbandonedWorkRunning();

// What main returns: `status`, when no abandoned thread runs; else the process ends here with
// `status`, its standard streams flushed, and no static destructor runs.
int MainExitStatus(int status);
