#include "transfer/jack_watch.h"

#include <jack/jack.h>

#include <chrono>
#include <thread>

#include <RtMidi.h>

JackWatch::~JackWatch()
{
    // A client whose server went away stays a zombie; closing it talks to the dead server.
    if (client_ && !gone_ && ServerResponding())
        jack_client_close(client_);
}

void JackWatch::OnShutdown(void* self)
{
    static_cast<JackWatch*>(self)->gone_ = true;
}

void JackWatch::Open()
{
    if (client_ && !gone_)
        return;
    // A client left by a server that went away is not closed (see the destructor).
    gone_ = false;
    client_ = jack_client_open("Tarvin Updater Monitor", JackNoStartServer, nullptr);
    if (!client_)
        throw RtMidiError("The JACK server is not running.", RtMidiError::DRIVER_ERROR);
    // Not activated: it takes no part in the server's cycles, and still hears the shutdown.
    jack_on_shutdown(client_, OnShutdown, this);
}

// When the last cycle began, or 0 when it cannot be told. jack_frame_time would not do: it
// extrapolates from the last cycle with the clock, so it goes on advancing while the server
// is stopped.
static jack_time_t CycleStart(jack_client_t* client)
{
    jack_nframes_t frames;
    jack_time_t cycle_start;
    jack_time_t next_start;
    float period;
    if (jack_get_cycle_times(client, &frames, &cycle_start, &next_start, &period) != 0)
        return 0;
    return cycle_start;
}

bool JackWatch::ServerResponding() const
{
    if (!client_ || gone_)
        return false;
    const jack_time_t cycle_start = CycleStart(client_);
    if (cycle_start == 0)
        return false;
    const jack_time_t now = jack_get_time();
    return now < cycle_start || now - cycle_start <= jack_time_t(stall_bound_ms) * 1000;
}

uint64_t JackWatch::LastCycleStart() const
{
    return client_ ? CycleStart(client_) : 0;
}

void JackWatch::WaitForCycles(int cycles) const
{
    if (!client_ || gone_)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stall_bound_ms);
    jack_time_t seen = CycleStart(client_);
    while (cycles > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const jack_time_t now = CycleStart(client_);
        if (now != seen) {
            seen = now;
            --cycles;
        }
    }
}

std::vector<std::string> JackWatch::Connections(const std::string& port) const
{
    std::vector<std::string> names;
    jack_port_t* found = jack_port_by_name(client_, port.c_str());
    if (!found)
        return names;
    const char** connections = jack_port_get_all_connections(client_, found);
    for (const char** c = connections; c && *c; ++c)
        names.emplace_back(*c);
    jack_free(connections);
    return names;
}

bool JackWatch::PortExists(const std::string& port) const
{
    return jack_port_by_name(client_, port.c_str()) != nullptr;
}
