#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transfer/transfer_error.h"

// What the destination guards decide, apart from how each system is asked: plain functions
// over names, so that every system's rule is tried here even where its guard cannot run.

// A source connected to (or disconnected from) the destination, in the order the MIDI
// service reported it.
struct SourceEvent
{
    std::string source; // the sending port's full name
    bool connected;
};

// The sources that connected to the destination after our own connection, once each, and
// whether ours was broken since (`ours_broken` may be null). Events are in the order things
// happened, so what came before our own connection cannot have reached this transfer; until
// ours is reported, nothing after it can have been either. `to_the_end`: nothing more is on
// its way, so should ours never have been reported, every source counts.
std::vector<std::string> SourcesSinceOurs(const std::vector<SourceEvent>& events, const std::string& own,
                                          bool to_the_end, bool* ours_broken);

// The sources in `now` that were not in `before`, in `now`'s order.
std::vector<std::string> NewSources(const std::vector<std::string>& before,
                                    const std::vector<std::string>& now);

// `sources` without `own`.
std::vector<std::string> OtherSources(const std::vector<std::string>& sources, const std::string& own);

// Which of the destination's sources is ours, from its sources just before and just after
// our open: the one that came. None when none came; throws the other-senders error when
// several came at once (which one is ours cannot be told).
std::optional<std::string> ClaimOwnSource(const std::vector<std::string>& before,
                                          const std::vector<std::string>& after,
                                          const std::string& destination);

// Another program sends to `destination`: `sources` (at least one) are its ports.
TransferError OtherSendersError(const std::vector<std::string>& sources, const std::string& destination);

// a2jmidid, the JACK-to-ALSA bridge ("a2j:..." ports, "a2j-01:..." for a second one), drops
// every message longer than 16 bytes (Debian 12's build): every data message would vanish.
bool IsShortMessageBridge(const std::string& port);
TransferError ShortMessageBridgeError(const std::string& port);

// An ALSA sequencer port's address, as RtMidi ends its port names ("Tarvin:Tarvin MIDI 1 20:0").
struct SeqAddress
{
    int client;
    int port;
    bool operator==(const SeqAddress& other) const { return client == other.client && port == other.port; }
};
std::optional<SeqAddress> SeqAddressOfPortName(const std::string& name);

// WinMM's answer to opening a port that another program has open (MMSYSERR_ALLOCATED):
// Windows lets one program at a time send to a port.
constexpr unsigned kWinMmAllocated = 4;
// Some drivers answer a port held by another program with "no memory" (MMSYSERR_NOMEM).
constexpr unsigned kWinMmNoMemory = 7;
// What the user is told when the library could not open `port` and WinMM, asked again,
// answered `result`; none when the library's own words stand.
std::optional<TransferError> WinMmOpenRefusal(const std::string& port, unsigned result);

// The MIDI service's progress as a watcher sees it: how long it went without beginning a
// processing cycle. A service that stalls holds what it was handed; when it goes on, it
// hands the held messages on in the same cycle or in cycles run back to back, closer than
// a bootloader writing its flash can take them, and may drop some (PipeWire's JACK library
// does, and never reports an xrun). Times in microseconds, on the service's own clock.
struct ServiceStall
{
    uint64_t from; // when the last cycle before it began
    uint64_t to;   // when a later one was first seen, or when the watch ended meanwhile
};

// Above a cycle that is merely late on a loaded machine (a period and a few ms: 1.3 periods
// at most, measured under a load of 10), and below a stall that costs a message (PipeWire's
// JACK library lost one to a stall of 50 ms, with cycles of 21 ms).
inline constexpr uint64_t kStallMinimumUs = 30000;
inline constexpr int kStallPeriods = 2;
// How long a service with cycles of `period_us` may go without one before it counts as stalled.
uint64_t StallBoundUs(uint64_t period_us);

// Folds what the watcher samples, now and again, into the stalls it shows. Each sample is
// the time now and when the last cycle began; a cycle's start is what the service itself
// wrote, so a watcher that was late to look sees no stall that was not there. A stall is
// only seen while it lasts: afterwards the service's times may be its nominal ones.
class CycleWatch
{
public:
    void Sample(uint64_t now, uint64_t cycle_start, uint64_t period_us);
    // The watch ends: a stall under way ends `now`.
    void End(uint64_t now);
    // The stalls seen so far, one still under way ending at `now`.
    std::vector<ServiceStall> Stalls(uint64_t now) const;

private:
    bool any_start_ = false;
    // A cycle began while watched: what the service showed before may be left from before
    // our client's first cycle.
    bool cycled_ = false;
    uint64_t last_start_ = 0;
    bool stalled_ = false;
    std::vector<ServiceStall> stalls_;
};

// How many of `stalls` came near a message handed over at one of `hand_overs` (times on the
// same clock), within `margin_us` before or after: each such stall may have held, bunched
// or lost that message.
int StallsNearHandOvers(const std::vector<ServiceStall>& stalls, const std::vector<uint64_t>& hand_overs,
                        uint64_t margin_us);
