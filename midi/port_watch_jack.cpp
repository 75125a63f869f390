#include "midi/port_watch.h"

#include <jack/jack.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "midi/bounded_work.h"
#include "midi/jack_watch.h"
#include "midi/library_messages.h"
#include "ports/midi_names.h"

namespace {

// What the watch's thread, JACK's threads and the watch's owner share; each holds it.
struct Hearing
{
    std::mutex mutex;
    std::condition_variable woken;
    // Empty once the watch ends: nothing is said after that.
    PortWatch::Changed changed;
    bool stopping = false;
    // The server went away, or none was there.
    std::atomic<bool> lost{false};

    void Say()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (changed)
            changed();
    }
};

// One client's callbacks. Kept for the life of the process with a client that is never
// closed (its server went away, or would not take the close), whose threads may still call.
struct ClientHearing
{
    std::shared_ptr<Hearing> hearing;
    // Stored before any callback is set.
    std::atomic<jack_client_t*> client{nullptr};
    std::atomic<bool> gone{false};
};

// JACK calls these on its own threads: the registrations on the client's notification
// thread, the shutdown on whichever finds the server gone. They touch their ClientHearing.
void OnRegistration(jack_port_id_t id, int registered, void* data)
{
    auto* heard = static_cast<ClientHearing*>(data);
    // Only a MIDI input is a port to send to: our own output's port, opened for each update,
    // and audio ports are no news. A port that goes may be read no more: its going is said.
    if (jack_port_t* port = registered ? jack_port_by_id(heard->client, id) : nullptr) {
        const char* type = jack_port_type(port);
        if (!(jack_port_flags(port) & JackPortIsInput) || !type ||
            std::strcmp(type, JACK_DEFAULT_MIDI_TYPE) != 0)
            return;
    }
    heard->hearing->Say();
}

void OnRename(jack_port_id_t, const char*, const char*, void* heard)
{
    static_cast<ClientHearing*>(heard)->hearing->Say();
}

// As a signal handler would: no lock. A wake-up it misses comes with the next poll.
void OnShutdown(void* data)
{
    auto* heard = static_cast<ClientHearing*>(data);
    heard->gone = true;
    heard->hearing->woken.notify_all();
}

void Keep(ClientHearing* heard)
{
    static std::vector<ClientHearing*>* const kept = new std::vector<ClientHearing*>;
    kept->push_back(heard);
}

// An active client with no process callback: it is called back without taking part in the
// server's cycles. None when no server runs or it refuses us.
jack_client_t* OpenClient(ClientHearing* heard)
{
    jack_client_t* client = jack_client_open(kPortWatchClientName, JackNoStartServer, nullptr);
    if (!client)
        return nullptr;
    heard->client = client;
    jack_on_shutdown(client, OnShutdown, heard);
    jack_set_port_registration_callback(client, OnRegistration, heard);
    jack_set_port_rename_callback(client, OnRename, heard);
    if (jack_activate(client) != 0) {
        jack_client_close(client);
        return nullptr;
    }
    return client;
}

// The watch's thread: one client for as long as its server lives. libjack's close cancels
// the client's notification thread, which holds a lock of the whole process while it takes
// in another client's arrival; cancelled there, every later close in the process waits for
// good. So the client is closed once, at the end, never each time the ports are looked at.
void Watch(const std::shared_ptr<Hearing>& hearing)
{
    auto* heard = new ClientHearing{hearing};
    jack_client_t* const client = OpenClient(heard);
    if (!client) {
        delete heard;
        hearing->lost = true;
        hearing->Say();
        return;
    }
    // What came before it listened.
    hearing->Say();
    {
        std::unique_lock<std::mutex> lock(hearing->mutex);
        // The wake-up OnShutdown may miss comes with the next second.
        while (!hearing->stopping && !heard->gone)
            hearing->woken.wait_for(lock, kPortPollInterval);
    }
    if (heard->gone) {
        // A client of a server that went away is not closed: closing talks to the dead server.
        // Nor is another opened here: the first one opened after the server died lets go of
        // every client the process had on it, whoever still uses one (PortWatch::Lost).
        Keep(heard);
        hearing->lost = true;
        hearing->Say();
        return;
    }
    // A server that stops during the close keeps it waiting for as long as it stays so; a
    // running one closes a client within a few cycles, far inside the stall bound. (The
    // server is not asked meanwhile: the last close in the process unmaps what it is read from.)
    if (JackServerResponding(client) &&
        CallWhileAnswering([client] { jack_client_close(client); }, [] { return true; },
                           std::chrono::milliseconds(JackWatch::stall_bound_ms)))
        delete heard;
    else
        Keep(heard);
}

class JackPorts : public PortWatch
{
public:
    explicit JackPorts(Changed changed) : hearing_(std::make_shared<Hearing>())
    {
        hearing_->changed = std::move(changed);
        work_ = std::make_unique<BoundedWork<int>>([hearing = hearing_] {
            Watch(hearing);
            return 0;
        });
    }

    ~JackPorts() override
    {
        {
            std::lock_guard<std::mutex> lock(hearing_->mutex);
            hearing_->stopping = true;
            hearing_->changed = nullptr;
        }
        hearing_->woken.notify_all();
        // A client's open or close waits as long as its server is stopped: then it is left, as
        // the other clients' closes are, within the stall bound.
        work_->WaitUntil(std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(JackWatch::stall_bound_ms));
        work_.reset();
    }

    bool Lost() const override { return hearing_->lost; }

private:
    std::shared_ptr<Hearing> hearing_;
    std::unique_ptr<BoundedWork<int>> work_;
};

} // namespace

std::unique_ptr<PortWatch> WatchJackPorts(PortWatch::Changed changed)
{
    RouteMidiLibraryMessages();
    return std::make_unique<JackPorts>(std::move(changed));
}
