#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Hears that the MIDI service's ports may have changed: a port came, went or was renamed,
// or the service itself came or went. It says nothing of what changed; whoever hears it
// lists the ports again. The service's own notifications where it has them (JACK's port
// registration, the ALSA sequencer's announce port), a light poll of the listing elsewhere.
// Each watch says it once as it begins, for what changed before it listened.
class PortWatch
{
public:
    // Called on the watch's own thread (a service's notification thread, or the poll's),
    // never on the caller's; it must not block, and touches only what its maker says.
    using Changed = std::function<void()>;

    // Once this returns, `changed` is not called again.
    virtual ~PortWatch() = default;

    // The service went away, or was not there to begin with: this watch hears nothing more
    // (it said so once more). Its maker lists the ports as it chooses until a listing meets
    // the service again, and then makes another. On JACK, the first client opened in a
    // process after its server died lets go of every other client the dead server knew,
    // under the feet of whoever still uses one: only the process's owner may choose when.
    virtual bool Lost() const { return false; }

protected:
    PortWatch() = default;
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;
};

// Watches the ports of the service behind the back end called `back_end` (as
// MidiOutput::BackEndName says it). Never throws: a watch of a service that is not there
// is soon Lost.
std::unique_ptr<PortWatch> WatchPorts(const std::string& back_end, PortWatch::Changed changed);

// The ports as listed now; none when they cannot be listed now (that is no change).
using PortLister = std::function<std::optional<std::vector<std::string>>()>;

// How often a poll lists: a port that appears is seen within it, and a listing (a few
// system calls) this often costs nothing worth measuring.
inline constexpr std::chrono::milliseconds kPortPollInterval{1000};

// A watch that lists through `list`, on a thread of its own, every `interval`, and says so
// when the listing differs from the one before. `list` runs on that thread alone.
std::unique_ptr<PortWatch> PollPorts(PortLister list, std::chrono::milliseconds interval,
                                     PortWatch::Changed changed);

// Each service's own watch, where the build has it (WatchPorts picks it). The ALSA
// sequencer's is none when the sequencer cannot be opened or its announcements subscribed to.
std::unique_ptr<PortWatch> WatchJackPorts(PortWatch::Changed changed);
std::unique_ptr<PortWatch> WatchAlsaPorts(PortWatch::Changed changed);
