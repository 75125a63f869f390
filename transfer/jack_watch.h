#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;

// JACK's own view of the graph and of the server's progress, through a client of our own
// that is never activated. Apart from Open and the destructor, everything here reads the
// server's shared memory: it answers at once even when the server has stopped processing,
// where a request to the server would wait for as long as it stays stopped.
class JackWatch
{
public:
    JackWatch() = default;
    // Closes the client, unless the server is gone or not responding (closing would wait).
    ~JackWatch();
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;

    // Opens the client, or a new one after the server went away; does nothing while one
    // with a live server is open. Waits for as long as a running server is stopped.
    // Throws RtMidiError when no server runs.
    void Open();
    bool IsOpen() const { return client_ != nullptr; }

    // The server told us it shut down (or died).
    bool ServerGone() const { return gone_; }
    // Whether the server has begun a processing cycle within the last `stall_bound_ms`; a
    // server that stopped processing (e.g. SIGSTOP) leaves its cycle start where it was.
    bool ServerResponding() const;
    // Returns once the server has begun `cycles` processing cycles after the call, or after
    // stall_bound_ms when it does not.
    void WaitForCycles(int cycles) const;
    // When the server's last processing cycle began, on jack_get_time's clock (microseconds);
    // 0 when it cannot be told. A server that died or stopped leaves it where it was.
    uint64_t LastCycleStart() const;

    // Full names ("client:port") of the ports connected to the port called `port`; empty
    // when there is none or the port does not exist.
    std::vector<std::string> Connections(const std::string& port) const;
    bool PortExists(const std::string& port) const;

    // Far above any period a JACK server runs with (a few ms to ~0.2 s), so a busy machine
    // is not taken for a stopped server; short enough that messages handed over meanwhile
    // fit the library's queue (about 16 KB), and that a close, which waits on a stopped
    // server, is seldom tried within it.
    static constexpr int stall_bound_ms = 1000;

private:
    static void OnShutdown(void* self);

    jack_client_t* client_ = nullptr;
    std::atomic<bool> gone_{false};
};
