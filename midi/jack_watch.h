#pragma once

#include <jack/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "midi/guard_decisions.h"

// JACK's own view of the graph and of the server's progress, through a client of our own.
// The client is activated with no process callback: it takes no part in the server's
// cycles (a stopped or slow program does not hold them up), and the server calls it back
// on its notification thread for connections made and broken and for xruns, so that what
// happens between two messages is seen too; while a transfer is watched, a thread of ours
// samples the cycles' start, for the stalls a server need not report as xruns. Apart from
// Open and the destructor, every read here takes shared memory: it answers at once even when
// the server has stopped processing, where a request to the server would wait for as long
// as it stays stopped.
class JackWatch
{
public:
    JackWatch() = default;
    // Closes the client, unless the server is gone or not responding (closing would wait);
    // one that stops during the close is waited for stall_bound_ms at most.
    ~JackWatch();
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;

    // Opens the client, or a new one after the server went away; does nothing while one
    // with a live server is open. Waits for as long as a running server is stopped, and for
    // its next cycle (stall_bound_ms at most) when the last one it shows is long past.
    // Throws TransferError when no server runs or it refuses the client.
    void Open();
    bool IsOpen() const { return client_ != nullptr; }

    // The server told us it shut down (or died).
    bool ServerGone() const;
    // Whether the JACK library is PipeWire's, which makes a link carry messages only some
    // cycles after the connect returned and the connection shows.
    static bool LinksSettleLate();
    // Whether the server has begun a processing cycle within the last `stall_bound_ms`; a
    // server that stopped processing (e.g. SIGSTOP) leaves its cycle start where it was.
    bool ServerResponding() const;
    // Returns once the server has begun `cycles` processing cycles after the call, or after
    // stall_bound_ms when it does not, or as soon as it is seen not responding.
    void WaitForCycles(int cycles) const;
    // When the server's last processing cycle is due to end and the next to begin, on
    // jack_get_time's clock (microseconds); 0 when it cannot be told. A server that died or
    // stopped leaves it where it was.
    uint64_t LastCycleEnd() const;

    // Full names ("client:port") of the ports connected to the port called `port`; empty
    // when there is none or the port does not exist.
    std::vector<std::string> Connections(const std::string& port) const;
    bool PortExists(const std::string& port) const;

    // A connection made (or broken) to the watched destination, as the server reported it.
    using ConnectionEvent = SourceEvent;
    // Forgets what was noted so far and, from now on, notes every connection made or broken
    // to the port called `destination`, every xrun, every stall of the server's cycles (until
    // StopSampling), and (NoteHandOver) every message.
    // `connected_source`, when not empty, is a source connected to it already, noted first.
    void Watch(const std::string& destination, const std::string& connected_source = std::string());
    // The events for the watched destination since Watch, in the server's order.
    std::vector<ConnectionEvent> ConnectionEvents() const;
    // Notes that a message was handed to the library now.
    void NoteHandOver();
    // How many xruns since Watch were reported within `near_periods` processing cycles
    // after a noted hand-over.
    int XrunsNearHandOvers() const;
    // Returns once the server has run past the last hand-over's window for xruns (so that
    // one in it has been reported), or after stall_bound_ms.
    void WaitPastLastHandOver() const;
    // The stalls of the server's cycles seen since Watch (one under way ends now), on
    // jack_get_time's clock. A server need not report them as xruns: PipeWire's JACK library
    // never does.
    std::vector<ServiceStall> Stalls() const;
    // Ends the sampling that Watch began; what it saw is kept. Does nothing when none runs.
    void StopSampling();
    // The length of the server's processing cycle, or 0 when it cannot be told.
    uint64_t PeriodUs() const;

    // Far above any period a JACK server runs with (a few ms to ~0.2 s), so a busy machine
    // is not taken for a stopped server; short enough that messages handed over meanwhile
    // fit the library's queue (about 16 KB), and that a close, which waits on a stopped
    // server, is seldom tried within it.
    static constexpr int stall_bound_ms = 1000;

    // A message handed over is written into the graph in the cycle under way or the next;
    // a late cycle is reported as the cycle after it begins, and the report reaches us a
    // cycle or so later. An xrun noted within this many cycles of a hand-over may have cost
    // that message; one further from every message cannot have (the library's queue keeps
    // a message until a cycle takes it). Counted in cycles, not time: a stopped server
    // runs no cycles, and a message handed over meanwhile goes in the first one after.
    static constexpr int near_periods = 4;

private:
    // What the server's notification thread writes and the others read. Owned by one
    // client; kept for the life of the process with a client that is never closed, whose
    // thread may still call back.
    // Made before its client opens, and the client stored into it before any callback is
    // set: JACK's threads start in the open, and only what precedes their start, or what they
    // load from `client`, is ordered before their calls (the rest passes through the server).
    struct Listener
    {
        std::atomic<jack_client_t*> client{nullptr};
        std::atomic<bool> gone{false};
        mutable std::mutex mutex;
        std::string destination;
        std::vector<ConnectionEvent> events;
        bool handed_over = false;
        jack_nframes_t last_hand_over = 0; // frame time of the cycle it came in
        int near_xruns = 0;
        CycleWatch cycles;
    };
    // JACK calls these back on its own threads, never ours: OnXrun and OnConnect on the
    // client's notification thread, OnShutdown on whichever thread finds the server gone.
    // They touch their Listener alone: `client` and `gone` atomically, the rest under its mutex.
    static void OnShutdown(void* listener);
    static int OnXrun(void* listener);
    static void OnConnect(jack_port_id_t source, jack_port_id_t destination, int connected, void* listener);
    // Lets go of a client that cannot be closed, with its listener.
    void Abandon();
    // Runs on sampler_ from Watch to StopSampling: reads the cycle times (shared memory,
    // which answers even while the server has stopped) and touches `listener_->cycles`
    // alone, under its mutex. The client is neither closed nor abandoned while it runs.
    void Sample();

    jack_client_t* client_ = nullptr;
    Listener* listener_ = nullptr;
    std::thread sampler_;
    std::atomic<bool> sampling_{false};
};

// Whether the server of `client` has begun a processing cycle within JackWatch::stall_bound_ms
// (shared memory: it answers at once, even from a stopped server).
bool JackServerResponding(jack_client_t* client);
