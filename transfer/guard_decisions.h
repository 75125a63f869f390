#pragma once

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
std::vector<std::string> NewSources(const std::vector<std::string>& before, const std::vector<std::string>& now);

// `sources` without `own`.
std::vector<std::string> OtherSources(const std::vector<std::string>& sources, const std::string& own);

// Which of the destination's sources is ours, from its sources just before and just after
// our open: the one that came. None when none came; throws the other-senders error when
// several came at once (which one is ours cannot be told).
std::optional<std::string> ClaimOwnSource(const std::vector<std::string>& before,
                                          const std::vector<std::string>& after, const std::string& destination);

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
