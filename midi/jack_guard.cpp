// The destination guard on JACK: the server reports every connection made and broken, its
// xruns and its cycles to a client of ours (JackWatch), so that a source that came and went
// between two messages is seen too. It never lets the library be handed anything while the
// server has stopped processing: the library would queue it and at last spin forever on a
// full queue.
#include <jack/jack.h>
#include "text/translation.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "midi/destination_guard.h"
#include "midi/guard_decisions.h"
#include "midi/jack_watch.h"
#include "midi/midi_output.h"

namespace {

// JACK's view of the graph can trail a change that has already returned by a cycle: our
// port, just closed, may still show as connected (measured: 1 close in 8), and a fresh
// connection may not show yet (1 open in 200). A few cycles settle it.
constexpr int kGraphSettleCycles = 3;
// PipeWire's JACK library shows a connection as soon as the link exists, before the daemon
// has set it up with both programs; a message sent meanwhile goes nowhere, and an
// instrument takes the data that follows without its header. Nothing the library tells shows
// when it is set up; measured on a loaded machine with PipeWire's default cycle (21 ms), a
// client's first open lost its first message 1 time in 40, and none in 600 after three
// cycles. The setup is the daemon's work beside the cycles: shorter ones are waited for as
// long.
constexpr int kLinkSettleCycles = 3;
constexpr uint64_t kLinkSettleUs = 64000;

// Cycles of `period_us` (0: not known) to wait for a fresh link.
int LinkSettleCycles(uint64_t period_us)
{
    if (period_us == 0)
        return kLinkSettleCycles;
    return int(std::max<uint64_t>(kLinkSettleCycles, (kLinkSettleUs + period_us - 1) / period_us));
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

class JackGuard : public DestinationGuard
{
public:
    explicit JackGuard(GuardedOutput& output) : output_(output) {}

    // Watched from the start: opening the watch later would wait on a server that has
    // stopped by then. Without a server now, the first open tries again.
    void Attach() override
    {
        try {
            watch_.Open();
        } catch (TransferError&) {
        }
    }

    // One that went away has no server, though its last graph can still be read; a fresh
    // library output meets the next server.
    bool MeetService() override
    {
        if (watch_.ServerGone()) {
            output_.RenewOutput();
            stalled_ = false;
        } else if (!watch_.IsOpen()) {
            Attach();
        }
        return watch_.IsOpen() && !watch_.ServerGone();
    }

    // Closing talks to the server: not to a dead or stopped one.
    bool CanRelease() const override { return !watch_.ServerGone() && watch_.ServerResponding(); }
    bool ServiceGone() const override { return watch_.ServerGone(); }
    bool ServiceStopped() const override
    {
        return watch_.IsOpen() && !watch_.ServerGone() && !watch_.ServerResponding();
    }

    // JACK's thread may be in a cycle that began before the port closed and still reads its
    // queue, which the library frees first; two cycles later it no longer does.
    void Released() override { watch_.WaitForCycles(2); }

    void BeforeFind() override
    {
        if (watch_.ServerGone()) {
            // The library's client died with the server it knew; a new one meets a
            // restarted server.
            output_.RenewOutput();
            stalled_ = false;
        }
        watch_.Open();
        // A stopped server would keep the library's open waiting for as long as it stays so.
        CheckResponding();
        if (stalled_) {
            // It goes on again: the abandoned port can be closed now, and a fresh library
            // output starts with an empty queue.
            output_.RenewOutput();
            stalled_ = false;
        }
    }

    void BeforeOpen(const std::string& name, bool ours_open) override
    {
        if (IsShortMessageBridge(name))
            throw ShortMessageBridgeError(name);
        before_ = SourcesBeforeOpen(name);
        if (!before_.empty())
            throw OtherSendersError(before_, name);
        // A port left open stays connected: no new connection will be reported for it.
        const bool ours_there = ours_open && !own_source_.empty();
        watch_.Watch(name, ours_there ? own_source_ : std::string());
    }

    void Opened(const std::string& name) override
    {
        destination_ = name;
        handed_at_.clear();
        ClaimDestination(name);
        if (JackWatch::LinksSettleLate())
            watch_.WaitForCycles(LinkSettleCycles(watch_.PeriodUs()));
        CheckDestination();
    }

    // Checked before every message, so one that went into the void is noticed at the next
    // step; with the server gone or stopped the library would queue and at last block.
    void BeforeSend() override
    {
        CheckDestination();
        about_to_hand_over_ = jack_get_time();
    }
    bool WatchesDestination() const override { return true; }

    // Stamped before the library has the message: a thread kept waiting after the library's
    // write (a loaded machine) would otherwise stamp one that a cycle already took as later.
    void HandedOver() override
    {
        handed_at_.push_back(about_to_hand_over_);
        watch_.NoteHandOver();
    }

    void BeforeClose() override
    {
        // Nothing handed over from now on: the stalls that matter are seen by now.
        watch_.StopSampling();
        if (!output_.LibraryPortOpen())
            return;
        if (watch_.IsOpen() && !watch_.ServerGone())
            CheckResponding();
        // A server that died with our last message still queued here never passed it on.
        if (watch_.ServerGone() && NotTaken() > 0)
            throw TransferError(TransferErrorKind::Service, Tr(N_("The JACK server has stopped.")));
    }

    bool Stalled() const override { return stalled_; }

    // The library's queue is emptied into the server's graph at every processing cycle, when
    // the library's client takes its turn in it: a message handed over before the last cycle
    // began went out, and one handed over during it may have (its client's turn may have been
    // still to come, and on a loaded machine often is), so only one handed over once that
    // cycle was due to end is known not to have: a dead server never passes it on, a stopped
    // one may once it goes on again. While the server runs, everything queued goes out.
    int NotTaken() const override
    {
        if (!watch_.ServerGone() && watch_.ServerResponding())
            return 0;
        const uint64_t cycle_end = watch_.LastCycleEnd();
        return int(std::count_if(handed_at_.begin(), handed_at_.end(),
                                 [&](uint64_t at) { return at >= cycle_end; }));
    }

    int EndWatch() override
    {
        if (!watch_.IsOpen())
            return 0;
        watch_.WaitPastLastHandOver();
        if (const std::vector<std::string> seen =
                SourcesSinceOurs(watch_.ConnectionEvents(), own_source_, true, nullptr);
            !seen.empty())
            throw OtherSendersError(seen, destination_);
        watch_.StopSampling();
        // On JACK a stall is an xrun as well: it is counted once.
        const uint64_t margin = uint64_t(JackWatch::near_periods) * watch_.PeriodUs();
        return std::max(watch_.XrunsNearHandOvers(),
                        StallsNearHandOvers(watch_.Stalls(), handed_at_, margin));
    }

private:
    // Throws TransferError when the server would not take what we hand it.
    void CheckResponding()
    {
        if (watch_.ServerGone())
            throw TransferError(TransferErrorKind::Service, Tr(N_("The JACK server has stopped.")));
        if (!watch_.ServerResponding()) {
            // Closing the port would wait on the server as well: it is left to it.
            if (output_.LibraryPortOpen())
                stalled_ = true;
            throw TransferError(TransferErrorKind::NotResponding, Tr(kServiceNotRespondingText));
        }
    }

    // Throws TransferError when the destination cannot be receiving what is sent, or not from
    // us alone, or has not been since the transfer began.
    void CheckDestination()
    {
        CheckResponding();
        if (!watch_.PortExists(destination_))
            throw TransferError(TransferErrorKind::Port, PortGoneText(destination_));
        const std::vector<std::string> sources = watch_.Connections(destination_);
        if (const std::vector<std::string> others = OtherSources(sources, own_source_); !others.empty())
            throw OtherSendersError(others, destination_);
        if (!Contains(sources, own_source_))
            throw TransferError(TransferErrorKind::Port, PortNotConnectedText(destination_));
        // What came and went since the last look: however briefly another source was there, it
        // may have sent into the stream; while ours was cut off, messages went nowhere.
        bool ours_broken = false;
        if (const std::vector<std::string> seen =
                SourcesSinceOurs(watch_.ConnectionEvents(), own_source_, false, &ours_broken);
            !seen.empty())
            throw OtherSendersError(seen, destination_);
        if (ours_broken)
            throw TransferError(TransferErrorKind::Port,
                                FormatText(Tr(N_("The MIDI port \"%s\" was disconnected during the update.")),
                                           {destination_}));
    }

    // The destination's sources, once our own port closed last time no longer shows among them.
    std::vector<std::string> SourcesBeforeOpen(const std::string& name)
    {
        std::vector<std::string> before = watch_.Connections(name);
        if (output_.LibraryPortOpen())
            // Our own port, open already, is no other program.
            return OtherSources(before, own_source_);
        for (int i = 0; i < kGraphSettleCycles && !own_source_.empty() && Contains(before, own_source_);
             ++i) {
            watch_.WaitForCycles(1);
            before = watch_.Connections(name);
        }
        return before;
    }

    // Learns which of the destination's sources is ours: the one that came with our open.
    void ClaimDestination(const std::string& name)
    {
        own_source_.clear();
        for (int i = 0; i <= kGraphSettleCycles; ++i) {
            if (i > 0)
                watch_.WaitForCycles(1);
            if (std::optional<std::string> ours = ClaimOwnSource(before_, watch_.Connections(name), name)) {
                own_source_ = *ours;
                return;
            }
        }
        throw TransferError(TransferErrorKind::Port, PortNotConnectedText(name));
    }

    GuardedOutput& output_;
    JackWatch watch_;
    // The port was left open to a server that stopped processing.
    bool stalled_ = false;
    // The port opened last, and the full name of our own port feeding it: the library does
    // not tell it, and JACK renames a client whose name is taken.
    std::string destination_;
    std::string own_source_;
    // The destination's sources just before our open.
    std::vector<std::string> before_;
    // When each message since the open was handed to the library (JACK's clock), as the
    // moment before it was.
    std::vector<uint64_t> handed_at_;
    uint64_t about_to_hand_over_ = 0;
};

} // namespace

std::unique_ptr<DestinationGuard> MakeJackGuard(GuardedOutput& output)
{
    return std::make_unique<JackGuard>(output);
}
