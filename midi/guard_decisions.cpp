/*
 * Turns source names, connection events, port names, result codes and cycle times into verdicts: a
 * list, a count, a yes or no, or a TransferError. The functions that make an error return it for
 * the caller to throw; ClaimOwnSource alone has a throw of its own. CycleWatch is the one part
 * that keeps state between calls: Sample gathers stalls, End closes one under way, and Stalls
 * gives them in the form StallsNearHandOvers weighs against message times.
 */
#include "midi/guard_decisions.h"
#include "text/fold_case.h"
#include "text/translation.h"

#include <algorithm>

static bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> SourcesSinceOurs(const std::vector<SourceEvent>& events, const std::string& own,
                                          bool to_the_end, bool* ours_broken)
{
    // The first report of our connecting marks the start. A reconnection later on does not move
    // it, so sources that came in between still count.
    auto from = std::find_if(events.begin(), events.end(),
                             [&](const SourceEvent& e) { return e.connected && e.source == own; });
    const bool ours_seen = from != events.end();
    if (!ours_seen && !to_the_end)
        return {};
    // Reports of A on, ours on, B on, B off give {B}: A came before ours, and B's leaving does not
    // take it off the list.
    from = ours_seen ? from + 1 : events.begin();
    std::vector<std::string> others;
    for (auto e = from; e != events.end(); ++e) {
        // `ours_broken` is set here but never cleared, even when ours connects again: the caller
        // must start it at false.
        if (e->source == own) {
            if (!e->connected && ours_broken)
                *ours_broken = true;
        } else if (e->connected && !Contains(others, e->source)) {
            others.push_back(e->source);
        }
    }
    return others;
}

std::vector<std::string> NewSources(const std::vector<std::string>& before,
                                    const std::vector<std::string>& now)
{
    std::vector<std::string> came;
    // A name that stands twice in `now` is given once, so ClaimOwnSource counts distinct sources.
    for (const std::string& source : now)
        if (!Contains(before, source) && !Contains(came, source))
            came.push_back(source);
    return came;
}

std::vector<std::string> OtherSources(const std::vector<std::string>& sources, const std::string& own)
{
    std::vector<std::string> others = sources;
    others.erase(std::remove(others.begin(), others.end(), own), others.end());
    return others;
}

std::optional<std::string> ClaimOwnSource(const std::vector<std::string>& before,
                                          const std::vector<std::string>& after,
                                          const std::string& destination)
{
    const std::vector<std::string> came = NewSources(before, after);
    if (came.empty())
        return std::nullopt;
    if (came.size() > 1)
        throw OtherSendersError(came, destination);
    return came[0];
}

static std::string QuotedList(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text;
}

TransferError OtherSendersError(const std::vector<std::string>& sources, const std::string& destination)
{
    const bool one = sources.size() == 1;
    return TransferError(
        TransferErrorKind::OtherSender,
        FormatText(Tr(one ? N_("Another program (%s) is sending to \"%s\"; its messages would "
                               "corrupt the update. Close it and try again.")
                          : N_("Other programs (%s) are sending to \"%s\"; its messages would "
                               "corrupt the update. Close it and try again.")),
                   {QuotedList(sources), destination}));
}

bool IsShortMessageBridge(const std::string& port)
{
    // Without a colon, find gives npos and substr takes the whole name.
    const std::string client = port.substr(0, port.find(':'));
    if (client == "a2j")
        return true;
    // "a2j-01" passes and "a2j-x" does not. The length test keeps out a bare "a2j-", where the
    // search for a non-digit would find none and let it through.
    return client.size() > 4 && client.compare(0, 4, "a2j-") == 0 &&
           client.find_first_not_of("0123456789", 4) == std::string::npos;
}

TransferError ShortMessageBridgeError(const std::string& port)
{
    return TransferError(
        TransferErrorKind::Refused,
        FormatText(Tr(N_("\"%s\" is a port of the JACK-to-ALSA MIDI bridge (a2jmidid), which "
                         "drops every message longer than 16 bytes: the firmware would never "
                         "reach the instrument. Choose the instrument's ALSA port instead, or "
                         "start JACK with its ALSA MIDI back end (jackd -X seq) and choose the "
                         "port it makes.")),
                   {port}));
}

// An ALSA client or port number: digits only, three at most.
static std::optional<int> SmallNumber(const std::string& text)
{
    // With three digits at most, and nothing but digits, std::stoi can neither overflow nor throw.
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    for (char c : text)
        if (!IsAsciiDigit(c))
            return std::nullopt;
    return std::stoi(text);
}

std::optional<SeqAddress> SeqAddressOfPortName(const std::string& name)
{
    // Names may hold spaces themselves, so the last one counts: "Tarvin:Tarvin MIDI 1 20:0" leaves
    // "20:0", hence client 20, port 0.
    const size_t space = name.rfind(' ');
    if (space == std::string::npos)
        return std::nullopt;
    const std::string last = name.substr(space + 1);
    const size_t colon = last.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::optional<int> client = SmallNumber(last.substr(0, colon));
    const std::optional<int> port = SmallNumber(last.substr(colon + 1));
    if (!client || !port)
        return std::nullopt;
    return SeqAddress{*client, *port};
}

std::optional<TransferError> WinMmOpenRefusal(const std::string& port, unsigned result)
{
    if (result != kWinMmAllocated && result != kWinMmNoMemory)
        return std::nullopt;
    return TransferError(
        TransferErrorKind::OtherSender,
        FormatText(Tr(N_("Another program is using \"%s\". Close it and try again.")), {port}));
}

uint64_t StallBoundUs(uint64_t period_us)
{
    // Cycles of 10000 us give 20000, raised to the minimum of 30000; cycles of 21000 us give
    // 42000.
    return std::max(kStallMinimumUs, kStallPeriods * period_us);
}

void CycleWatch::Sample(uint64_t now, uint64_t cycle_start, uint64_t period_us)
{
    // A start of 0 is passed over whole: it neither becomes the last start nor ends a stall.
    if (cycle_start == 0)
        return;
    if (!any_start_) {
        any_start_ = true;
        last_start_ = cycle_start;
        return;
    }
    // A changed start means a new cycle. The stall is stored before last_start_ is overwritten, as
    // it runs from the old start.
    if (cycle_start != last_start_) {
        if (stalled_)
            stalls_.push_back({last_start_, now});
        stalled_ = false;
        cycled_ = true;
        last_start_ = cycle_start;
        return;
    }
    // The times are unsigned: a `now` before the start would wrap to a huge gap. With a start at
    // 100000 and a bound of 30000, 130000 is still in time and 130001 is a stall.
    if (cycled_ && now > cycle_start && now - cycle_start > StallBoundUs(period_us))
        stalled_ = true;
}

void CycleWatch::End(uint64_t now)
{
    if (stalled_)
        stalls_.push_back({last_start_, now});
    stalled_ = false;
}

std::vector<ServiceStall> CycleWatch::Stalls(uint64_t now) const
{
    std::vector<ServiceStall> stalls = stalls_;
    // Added to the copy only, so asking does not end the stall, and a later call shows it longer.
    if (stalled_)
        stalls.push_back({last_start_, now});
    return stalls;
}

int StallsNearHandOvers(const std::vector<ServiceStall>& stalls, const std::vector<uint64_t>& hand_overs,
                        uint64_t margin_us)
{
    // Counts stalls, not messages: one with several messages near it counts once.
    return int(std::count_if(stalls.begin(), stalls.end(), [&](const ServiceStall& stall) {
        // Clamped at 0, as the subtraction would wrap. A stall from 100000 to 150000 with a margin
        // of 20000 takes in 80000 to 170000, both ends included.
        const uint64_t from = stall.from > margin_us ? stall.from - margin_us : 0;
        const uint64_t to = stall.to + margin_us;
        return std::any_of(hand_overs.begin(), hand_overs.end(),
                           [&](uint64_t at) { return at >= from && at <= to; });
    }));
}
