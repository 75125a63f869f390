#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// A stop asked for from outside the program's own flow (Ctrl+C, a terminal closed, a
// service manager ending it), seen by whoever waits between steps, never inside one.
// Request() is safe from a signal handler and from another thread.
class StopRequest
{
public:
    StopRequest();
    ~StopRequest();
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    void Request();
    bool Requested() const;
    // How many times a stop was asked for.
    int Count() const;

    // Sleeps until `deadline` or a stop, whichever comes first; true when the deadline came
    // with no stop asked for. Late by the system timer's slack alone, not a poll's rounding.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

    // Whether the system gave the pipe or event a wait listens on; without it a stop is
    // seen only when a wait ends.
    bool Usable() const;

private:
    // What the wait is made of on each system: how long before the deadline the wait that
    // hears a stop gives way to a sleep, that wait (true when a stop came), and the sleep to
    // the deadline itself.
    static std::chrono::steady_clock::duration WakeMargin(std::chrono::steady_clock::duration left);
    bool WaitForStop(std::chrono::milliseconds at_most);
    static void SleepUntil(std::chrono::steady_clock::time_point when);

    // A self-pipe's two ends on POSIX; an event's handle on Windows in the first.
    std::intptr_t handles_[2];
    std::atomic<int> count_{0}; // lock-free, so a signal handler may count
};

// The process's stop requests: Ctrl+C, SIGTERM and SIGHUP on POSIX; the console's
// control events (Ctrl+C, Ctrl+Break, the window closed, log-off, shut-down) on Windows.
// Each of the first two requests `stop`; a third ends the program at once with
// `third_exit_status`, for a program that cannot end for some other reason.
// A signal ignored when this is called (SIGHUP under nohup) stays ignored.
// Empty, or the system's words when they cannot be caught. From `stop`'s end on, they are
// caught and do nothing.
std::string CatchStopSignals(StopRequest& stop, int third_exit_status);
