#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

// A private PipeWire daemon, as a desktop runs it but headless: no session manager, no
// D-Bus, no sound card; a configuration of its own whose dummy driver runs the graph, in a
// runtime folder of its own. While it lives, XDG_RUNTIME_DIR names that folder, so JACK
// programs on PipeWire's JACK library meet it there (it ignores JACK_DEFAULT_SERVER). The
// library is chosen when a program starts, by LD_LIBRARY_PATH: the test program must have
// been started with it (JackIsPipeWire), and the programs it starts inherit it.
class PipeWireServer
{
public:
    PipeWireServer() = default;
    ~PipeWireServer(); // stops the daemon and restores XDG_RUNTIME_DIR
    PipeWireServer(const PipeWireServer&) = delete;
    PipeWireServer& operator=(const PipeWireServer&) = delete;

    // Runs `pipewire -c CONFIG` and waits, up to `timeout`, until a JACK client of ours can
    // open and sees the graph's cycles.
    testing::AssertionResult Start(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // SIGTERM, SIGKILL if it lingers, reaped. Safe to call more than once.
    void Stop();

    // SIGSTOP: the daemon stops, as one held up on a busy desktop does. It is continued by
    // Resume, by Stop or the destructor, or at the latest after `limit`.
    void Pause(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // SIGCONT, and waits up to `timeout` until the graph's cycles run again.
    testing::AssertionResult Resume(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    std::string Log() const { return process_.Output(); }

private:
    TempDir dir_;
    ChildProcess process_;
    std::optional<std::string> saved_runtime_dir_;
    bool env_set_ = false;
    std::thread resume_guard_;
    std::mutex pause_mutex_;
    std::condition_variable pause_ended_;
    bool paused_ = false;
};

// Whether the JACK library this program runs on is PipeWire's.
bool JackIsPipeWire();
