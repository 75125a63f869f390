#include "midi/jack_watch.h"
#include "text/translation.h"

#include <jack/jack.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "midi/bounded_work.h"
#include "ports/midi_names.h"

JackWatch::~JackWatch()
{
    StopSampling();
    if (!client_)
        return;
    // A client whose server went away stays a zombie; closing it talks to the dead server,
    // and a stopped one would keep us waiting.
    if (ServerGone() || !ServerResponding()) {
        Abandon();
        return;
    }
    // Deactivates it first: its callbacks are over when this returns. A server that stops
    // meanwhile would keep it waiting; a running one closes a client within a few of its
    // cycles, far inside the stall bound.
    jack_client_t* const client = client_;
    if (CallWhileAnswering([client] { jack_client_close(client); }, [] { return true; },
                           std::chrono::milliseconds(stall_bound_ms)))
        delete listener_;
    else
        Abandon();
}

// Referenced here so that it is kept on purpose, not lost.
void JackWatch::Abandon()
{
    StopSampling();
    static std::vector<Listener*>* const kept = new std::vector<Listener*>;
    kept->push_back(listener_);
    client_ = nullptr;
    listener_ = nullptr;
}

void JackWatch::OnShutdown(void* listener)
{
    static_cast<Listener*>(listener)->gone = true;
}

// Frame times wrap around (at 48 kHz after about a day): differences are taken modulo.
static bool Within(jack_nframes_t from, jack_nframes_t at, jack_nframes_t frames)
{
    return jack_nframes_t(at - from) <= frames;
}

// Judged as it comes, against the last message: the one before is further away still.
int JackWatch::OnXrun(void* data)
{
    Listener& listener = *static_cast<Listener*>(data);
    const jack_nframes_t now = jack_last_frame_time(listener.client);
    const jack_nframes_t window = jack_nframes_t(near_periods) * jack_get_buffer_size(listener.client);
    std::lock_guard<std::mutex> lock(listener.mutex);
    if (listener.handed_over && Within(listener.last_hand_over, now, window))
        ++listener.near_xruns;
    return 0;
}

void JackWatch::OnConnect(jack_port_id_t source, jack_port_id_t destination, int connected, void* data)
{
    Listener& listener = *static_cast<Listener*>(data);
    // Read at once: a port that came and went quickly may soon be gone.
    jack_port_t* to = jack_port_by_id(listener.client, destination);
    jack_port_t* from = jack_port_by_id(listener.client, source);
    const char* to_name = to ? jack_port_name(to) : nullptr;
    const char* from_name = from ? jack_port_name(from) : nullptr;
    std::lock_guard<std::mutex> lock(listener.mutex);
    if (listener.destination.empty() || !to_name || listener.destination != to_name)
        return;
    listener.events.push_back({from_name ? from_name : "port " + std::to_string(source), connected != 0});
}

bool JackWatch::LinksSettleLate()
{
    const char* version = jack_get_version_string();
    return version && std::strstr(version, "PipeWire");
}

bool JackWatch::ServerGone() const
{
    return listener_ && listener_->gone;
}

void JackWatch::Open()
{
    if (client_ && !ServerGone())
        return;
    // A client left by a server that went away is not closed (see the destructor).
    if (client_)
        Abandon();
    auto* listener = new Listener;
    jack_client_t* client = jack_client_open(kMonitorClientName, JackNoStartServer, nullptr);
    if (!client) {
        delete listener;
        throw TransferError(TransferErrorKind::Service, Tr(N_("The JACK server is not running.")));
    }
    listener->client = client;
    jack_on_shutdown(client, OnShutdown, listener);
    jack_set_xrun_callback(client, OnXrun, listener);
    jack_set_port_connect_callback(client, OnConnect, listener);
    // Only an active client is called back; with no process callback it never joins the graph.
    if (jack_activate(client) != 0) {
        jack_client_close(client);
        delete listener;
        throw TransferError(TransferErrorKind::Service,
                            Tr(N_("The JACK server refused to report its connections.")));
    }
    client_ = client;
    listener_ = listener;
    // What a client just activated reads as the last cycle's start may be from long before,
    // or none (PipeWire's JACK library, until the client's first cycle: about a millisecond,
    // much longer on a loaded machine): a server that runs would pass for a stopped one. Its
    // next cycle tells; WaitForCycles would take the stale start for a stop and not wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stall_bound_ms);
    while (!ServerResponding() && !ServerGone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    return client_ && !ServerGone() && JackServerResponding(client_);
}

bool JackServerResponding(jack_client_t* client)
{
    const jack_time_t cycle_start = CycleStart(client);
    if (cycle_start == 0)
        return false;
    const jack_time_t now = jack_get_time();
    return now < cycle_start || now - cycle_start <= jack_time_t(JackWatch::stall_bound_ms) * 1000;
}

uint64_t JackWatch::LastCycleEnd() const
{
    jack_nframes_t frames;
    jack_time_t cycle_start;
    jack_time_t next_start;
    float period;
    if (!client_ || jack_get_cycle_times(client_, &frames, &cycle_start, &next_start, &period) != 0)
        return 0;
    return next_start;
}

void JackWatch::WaitForCycles(int cycles) const
{
    if (!client_ || ServerGone())
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stall_bound_ms);
    jack_time_t seen = CycleStart(client_);
    // A server that stopped begins none: no use waiting past the moment it is seen so.
    while (cycles > 0 && std::chrono::steady_clock::now() < deadline && ServerResponding()) {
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

void JackWatch::Watch(const std::string& destination, const std::string& connected_source)
{
    if (!listener_)
        return;
    StopSampling();
    {
        std::lock_guard<std::mutex> lock(listener_->mutex);
        listener_->destination = destination;
        listener_->events.clear();
        if (!connected_source.empty())
            listener_->events.push_back({connected_source, true});
        listener_->handed_over = false;
        listener_->near_xruns = 0;
        listener_->cycles = CycleWatch();
    }
    sampling_ = true;
    sampler_ = std::thread(&JackWatch::Sample, this);
}

// Often enough to see a stall of StallBoundUs while it lasts, even on a loaded machine.
static constexpr auto kSampleEvery = std::chrono::milliseconds(2);

void JackWatch::Sample()
{
    // A server that went away has no cycles to judge, and the transfer fails on it anyway.
    while (sampling_ && !listener_->gone) {
        jack_nframes_t frames;
        jack_time_t cycle_start;
        jack_time_t next_start;
        float period;
        if (jack_get_cycle_times(client_, &frames, &cycle_start, &next_start, &period) == 0) {
            const jack_time_t now = jack_get_time();
            std::lock_guard<std::mutex> lock(listener_->mutex);
            listener_->cycles.Sample(now, cycle_start, uint64_t(period));
        }
        std::this_thread::sleep_for(kSampleEvery);
    }
}

void JackWatch::StopSampling()
{
    sampling_ = false;
    if (!sampler_.joinable())
        return;
    sampler_.join();
    std::lock_guard<std::mutex> lock(listener_->mutex);
    listener_->cycles.End(jack_get_time());
}

uint64_t JackWatch::PeriodUs() const
{
    jack_nframes_t frames;
    jack_time_t cycle_start;
    jack_time_t next_start;
    float period = 0;
    if (!client_ || jack_get_cycle_times(client_, &frames, &cycle_start, &next_start, &period) != 0)
        return 0;
    return uint64_t(period);
}

std::vector<ServiceStall> JackWatch::Stalls() const
{
    if (!listener_)
        return {};
    std::lock_guard<std::mutex> lock(listener_->mutex);
    return listener_->cycles.Stalls(jack_get_time());
}

std::vector<JackWatch::ConnectionEvent> JackWatch::ConnectionEvents() const
{
    if (!listener_)
        return {};
    std::lock_guard<std::mutex> lock(listener_->mutex);
    return listener_->events;
}

void JackWatch::NoteHandOver()
{
    if (!listener_)
        return;
    const jack_nframes_t now = jack_last_frame_time(client_);
    std::lock_guard<std::mutex> lock(listener_->mutex);
    listener_->handed_over = true;
    listener_->last_hand_over = now;
}

int JackWatch::XrunsNearHandOvers() const
{
    if (!listener_)
        return 0;
    std::lock_guard<std::mutex> lock(listener_->mutex);
    return listener_->near_xruns;
}

void JackWatch::WaitPastLastHandOver() const
{
    if (!listener_ || ServerGone())
        return;
    jack_nframes_t last;
    {
        std::lock_guard<std::mutex> lock(listener_->mutex);
        if (!listener_->handed_over)
            return;
        last = listener_->last_hand_over;
    }
    const jack_nframes_t window = jack_nframes_t(near_periods + 1) * jack_get_buffer_size(client_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stall_bound_ms);
    while (Within(last, jack_last_frame_time(client_), window) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
