#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

typedef struct _jack_client jack_client_t;

// A private JACK server on the dummy back end, in the test program's own /dev/shm
// (jack_namespace.h) and under a name no other test of the program uses.
// While it lives, JACK_DEFAULT_SERVER names it, so the MIDI library and libjack in
// this process and in the programs it starts all meet there, and
// JACK_NO_START_SERVER keeps them from starting a server of their own.
class JackServer
{
public:
    JackServer() = default;
    ~JackServer(); // stops the server and restores the two variables
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // What the server does with a client that misses a period's deadline.
    enum class LateClients
    {
        // Synchronous mode (-S): the period waits for it. Tests check every byte, and on a
        // loaded or instrumented run a late client would otherwise lose what it wrote.
        Wait,
        // JACK's usual mode: the period goes on and the client's output for it is lost.
        Drop,
    };

    // Runs `jackd -n NAME -r [-S] -d dummy DRIVER_ARGS...` (e.g. {"-r", "192000", "-p", "256"})
    // and waits, up to `timeout`, until a client can connect.
    testing::AssertionResult Start(const std::vector<std::string>& driver_args = {},
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                   LateClients late_clients = LateClients::Wait);
    // SIGTERM, SIGKILL if it lingers, reaped. Safe to call more than once.
    void Stop();
    // SIGKILL at once, as if it crashed under a running transfer. The destructor
    // then briefly reruns a server of the same name, to free the name's slot in
    // libjack's registry of servers (eight at most).
    void Kill();
    bool Running();

    // SIGSTOP: the server stops processing, as a hung or debugged one does. It is continued
    // by Resume, by Stop, Kill or the destructor, or at the latest after `limit`, so that a
    // test that hangs on it fails instead of leaving a stopped server behind.
    void Pause(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // SIGCONT, and waits up to `timeout` until the server runs its cycles again.
    testing::AssertionResult Resume(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    const std::string& Name() const { return name_; }
    std::string Log() const { return process_.Output(); }

    // Set before Start: the server logs each client's coming and going (jackd -v). Clients
    // on such a server print libjack's own lines to standard error as well.
    bool log_clients = false;
    // How many clients the server had to remove because their process ended without closing
    // them; known only with log_clients.
    int DeadClients() const;

private:
    ChildProcess process_;
    std::string name_;
    std::optional<std::string> saved_server_;
    std::optional<std::string> saved_no_start_;
    bool env_set_ = false;
    // The guard that continues a paused server after its limit.
    std::thread resume_guard_;
    std::mutex pause_mutex_;
    std::condition_variable pause_ended_;
    bool paused_ = false;
    bool reclaim_ = false; // it died without unregistering from libjack's registry
};

// Full names ("Client:Port") of the ports on the current server whose own name is
// `port_name`; empty when there is none or no server.
std::vector<std::string> JackPortsNamed(const std::string& port_name);

// Whether a client called `name` is on the current server.
bool JackClientExists(const std::string& name);

// Returns once the current server has begun `cycles` processing cycles after the call: what a
// client in this process handed over before it has gone through the graph by then (a message
// goes out in the cycle under way or the next, and is read in that one). Fails when the server
// has not run them within `timeout`.
testing::AssertionResult WaitForJackCycles(int cycles,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Polls the current server until a port whose own name is `port_name` shows; its full name,
// or empty after `timeout`.
std::string WaitForJackPort(const std::string& port_name, std::chrono::milliseconds timeout);

// Stops `server` (JackServer::Pause) the moment a port whose own name is `port_name` is
// registered on it, as the server's notification reaches a client of this process: the
// program registering it then meets a stopped server at its next request (the port's
// connection, when it opens one). The server runs again once this ends.
class PauseAtPortRegistration
{
public:
    PauseAtPortRegistration(JackServer& server, const std::string& port_name);
    ~PauseAtPortRegistration();
    PauseAtPortRegistration(const PauseAtPortRegistration&) = delete;
    PauseAtPortRegistration& operator=(const PauseAtPortRegistration&) = delete;

    // Waits until the port came and the server was stopped.
    testing::AssertionResult WaitForPause(std::chrono::milliseconds timeout);

private:
    // On the client's notification thread; touches the members below under mutex_.
    static void OnRegistration(uint32_t id, int registered, void* self);

    JackServer& server_;
    const std::string port_name_;
    jack_client_t* client_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool paused_ = false;
};
