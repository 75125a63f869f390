#include "transfer/midi_output.h"

#include <jack/jack.h>

#include <algorithm>

#include "transfer/library_messages.h"

const char kNoMidiServiceText[] = "No MIDI service is running: start JACK or connect a MIDI interface.";

// Library objects kept for the life of the process (see the class comment); referenced
// here so that they are kept on purpose, not lost.
static void KeepForever(RtMidiOut* out)
{
    static std::vector<RtMidiOut*>* const kept = new std::vector<RtMidiOut*>;
    kept->push_back(out);
}

void MidiOutput::HearError(RtMidiError::Type type, const std::string& text, void* self)
{
    MidiLibrarySaid(text);
    MidiOutput& output = *static_cast<MidiOutput*>(self);
    if (output.error_pending_)
        return;
    output.error_pending_ = true;
    output.pending_type_ = type;
    output.pending_text_ = text;
}

static bool IsWarning(RtMidiError::Type type)
{
    return type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING;
}

void MidiOutput::Adopt(RtMidiOut* out)
{
    out->setErrorCallback(HearError, this);
    out_ = out;
    // Watched from the start: opening the watch later would wait on a server that has
    // stopped by then. Without a server now, the first Open tries again.
    if (UsesJack()) {
        try {
            watch_.Open();
        } catch (RtMidiError&) {
        }
    }
}

// Throws RtMidiError for what the library reported since the last call; warnings only when
// warnings_fail (the library's words went their way as it said them).
void MidiOutput::ThrowIfReported(bool warnings_fail)
{
    if (!error_pending_)
        return;
    error_pending_ = false;
    if (IsWarning(pending_type_) && !warnings_fail)
        return;
    throw RtMidiError(pending_text_, pending_type_);
}

// The library writes to standard error while it makes its objects, before any callback can
// hear it.
static RtMidiOut* MakeLibraryOutput(RtMidi::Api api, const std::string& client_name)
{
    LibraryStderrCapture capture;
    return new RtMidiOut(api, client_name);
}

// The library's automatic choice gives up when the first back end (ALSA) cannot open,
// even where another one would work, so each compiled back end is tried in turn.
MidiOutput::MidiOutput(const std::string& client_name) : client_name_(client_name)
{
    RouteMidiLibraryMessages();
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    RtMidiOut* fallback = nullptr;
    std::string last_error = "No MIDI back end is available.";
    for (RtMidi::Api api : apis) {
        RtMidiOut* out = nullptr;
        try {
            out = MakeLibraryOutput(api, client_name);
        } catch (RtMidiError& error) {
            last_error = error.getMessage();
            continue;
        }
        out->setErrorCallback(HearError, this);
        const unsigned count = out->getPortCount();
        error_pending_ = false;
        if (count > 0) {
            // An unused back end that never opened a port is safe to destroy.
            delete fallback;
            Adopt(out);
            return;
        }
        if (!fallback)
            fallback = out;
        else
            delete out;
    }
    if (!fallback)
        throw RtMidiError(last_error, RtMidiError::NO_DEVICES_FOUND);
    Adopt(fallback);
}

MidiOutput::~MidiOutput()
{
    Release(out_);
}

// A library object is let go of at once only where the server can take its client's close;
// else it is kept (see the class comment).
void MidiOutput::Release(RtMidiOut* out)
{
    const bool jack = out->getCurrentApi() == RtMidi::UNIX_JACK;
    // Closing talks to the server: not to a dead or stopped one.
    const bool reachable = !jack || (!watch_.ServerGone() && watch_.ServerResponding());
    if (reachable && out->isPortOpen()) {
        out->closePort();
        error_pending_ = false;
    }
    // Nobody hears the library after this.
    out->setErrorCallback(nullptr, nullptr);
    if (!reachable) {
        KeepForever(out);
        return;
    }
    // JACK's thread may be in a cycle that began before the port closed and still reads its
    // queue, which the library frees first; two cycles later it no longer does.
    if (jack)
        watch_.WaitForCycles(2);
    delete out;
}

bool MidiOutput::UsesJack() const
{
    return out_->getCurrentApi() == RtMidi::UNIX_JACK;
}

void MidiOutput::Renew()
{
    RtMidiOut* fresh = MakeLibraryOutput(RtMidi::UNIX_JACK, client_name_);
    Release(out_);
    Adopt(fresh);
}

static std::string QuotedList(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return text;
}

static RtMidiError OtherSenders(const std::vector<std::string>& sources, const std::string& destination)
{
    const bool one = sources.size() == 1;
    return RtMidiError((one ? "Another program (" : "Other programs (") + QuotedList(sources) +
                           (one ? ") is sending to \"" : ") are sending to \"") + destination +
                           "\"; its messages would corrupt the update. Close it and try again.",
                       RtMidiError::INVALID_USE);
}

// Throws RtMidiError when the JACK server would not take what we hand it.
void MidiOutput::CheckJackResponding()
{
    if (watch_.ServerGone())
        throw RtMidiError("The JACK server has stopped.", RtMidiError::DRIVER_ERROR);
    if (!watch_.ServerResponding()) {
        // Closing the port would wait on the server as well: it is left to it.
        if (out_->isPortOpen())
            stalled_ = true;
        throw RtMidiError("The JACK server is not responding.", RtMidiError::DRIVER_ERROR);
    }
}

// The sources that the server reported connecting to the destination since our own
// connection, and whether ours was broken since (messages meanwhile went nowhere). The
// server reports in the order things happened, so what came before our own connection
// cannot have reached this transfer; until ours is reported, nothing after it can have
// been either. `to_the_end`: nothing more is on its way, so should ours never have been
// reported, every source counts.
std::vector<std::string> MidiOutput::SourcesSinceOurs(bool to_the_end, bool* ours_broken) const
{
    const std::vector<JackWatch::ConnectionEvent> events = watch_.ConnectionEvents();
    auto from = std::find_if(events.begin(), events.end(), [&](const JackWatch::ConnectionEvent& e) {
        return e.connected && e.source == own_source_;
    });
    const bool ours_seen = from != events.end();
    if (!ours_seen && !to_the_end)
        return {};
    from = ours_seen ? from + 1 : events.begin();
    std::vector<std::string> others;
    for (auto e = from; e != events.end(); ++e) {
        if (e->source == own_source_) {
            if (!e->connected && ours_broken)
                *ours_broken = true;
        } else if (e->connected && std::find(others.begin(), others.end(), e->source) == others.end()) {
            others.push_back(e->source);
        }
    }
    return others;
}

// Throws RtMidiError when the destination cannot be receiving what is sent, or not from
// us alone, or has not been since the transfer began.
void MidiOutput::CheckJackDestination()
{
    CheckJackResponding();
    if (!watch_.PortExists(destination_))
        throw RtMidiError("The MIDI port \"" + destination_ + "\" has disappeared.",
                          RtMidiError::DRIVER_ERROR);
    std::vector<std::string> others = watch_.Connections(destination_);
    const auto own = std::find(others.begin(), others.end(), own_source_);
    const bool connected = own != others.end();
    if (connected)
        others.erase(own);
    if (!others.empty())
        throw OtherSenders(others, destination_);
    if (!connected)
        throw RtMidiError("The MIDI port \"" + destination_ + "\" is no longer connected.",
                          RtMidiError::DRIVER_ERROR);
    // What came and went since the last look: however briefly another source was there, it
    // may have sent into the stream; while ours was cut off, messages went nowhere.
    bool ours_broken = false;
    if (const std::vector<std::string> seen = SourcesSinceOurs(false, &ours_broken); !seen.empty())
        throw OtherSenders(seen, destination_);
    if (ours_broken)
        throw RtMidiError("The MIDI port \"" + destination_ + "\" was disconnected during the update.",
                          RtMidiError::DRIVER_ERROR);
}

static bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// JACK's view of the graph can trail a change that has already returned by a cycle: our
// port, just closed, may still show as connected (measured: 1 close in 8), and a fresh
// connection may not show yet (1 open in 200). A few cycles settle it.
static constexpr int kGraphSettleCycles = 3;

// The destination's sources, once our own port closed last time no longer shows among them.
std::vector<std::string> MidiOutput::SourcesBeforeOpen(const std::string& name)
{
    std::vector<std::string> before = watch_.Connections(name);
    if (out_->isPortOpen()) {
        // Our own port, open already, is no other program.
        before.erase(std::remove(before.begin(), before.end(), own_source_), before.end());
        return before;
    }
    for (int i = 0; i < kGraphSettleCycles && !own_source_.empty() && Contains(before, own_source_); ++i) {
        watch_.WaitForCycles(1);
        before = watch_.Connections(name);
    }
    return before;
}

// Learns which of the destination's sources is ours: the one that came with our open.
// Throws RtMidiError when none or more than one came.
void MidiOutput::ClaimJackDestination(const std::string& name, const std::vector<std::string>& before)
{
    std::vector<std::string> came;
    for (int i = 0; i <= kGraphSettleCycles && came.empty(); ++i) {
        if (i > 0)
            watch_.WaitForCycles(1);
        for (const std::string& source : watch_.Connections(name))
            if (!Contains(before, source))
                came.push_back(source);
    }
    if (came.size() == 1) {
        own_source_ = came[0];
        return;
    }
    own_source_.clear();
    if (came.empty())
        throw RtMidiError("The MIDI port \"" + name + "\" is no longer connected.",
                          RtMidiError::DRIVER_ERROR);
    // Another source connected in the same instant; which one is ours cannot be told.
    throw OtherSenders(came, name);
}

// Whether a JACK server is there for the library to list and open ports on. One that went
// away has none, though its last graph can still be read; a fresh library output meets the
// next server.
bool MidiOutput::MeetJackServer()
{
    if (watch_.ServerGone()) {
        Renew();
        stalled_ = false;
    } else if (!watch_.IsOpen()) {
        try {
            watch_.Open();
        } catch (RtMidiError&) {
        }
    }
    return watch_.IsOpen() && !watch_.ServerGone();
}

bool MidiOutput::ServiceFound()
{
    return !UsesJack() || MeetJackServer();
}

void MidiOutput::ListPorts(std::vector<std::string>& names)
{
    if (UsesJack() && !MeetJackServer())
        return;
    const unsigned count = out_->getPortCount();
    ThrowIfReported(false);
    for (unsigned i = 0; i < count; ++i) {
        std::string name = out_->getPortName(i);
        ThrowIfReported(true);
        names.push_back(name);
    }
}

// Where the port called name is now, or -1. Ports come and go after they were listed, and
// the JACK back end does not even refuse an index beyond its list.
int MidiOutput::FindPort(int index, const std::string& name)
{
    const unsigned count = out_->getPortCount();
    ThrowIfReported(false);
    int found = -1;
    if (index >= 0 && unsigned(index) < count && out_->getPortName(index) == name)
        found = index;
    for (unsigned i = 0; i < count && found < 0; ++i)
        if (out_->getPortName(i) == name)
            found = int(i);
    // A name that cannot be read is no match; the library's word on it is not a failure here.
    error_pending_ = false;
    return found;
}

// a2jmidid, the JACK-to-ALSA bridge ("a2j:..." ports, "a2j-01:..." for a second one),
// drops every message longer than 16 bytes (Debian 12's build): every data message would
// vanish on its way.
static bool IsShortMessageBridge(const std::string& port)
{
    const std::string client = port.substr(0, port.find(':'));
    if (client == "a2j")
        return true;
    return client.size() > 4 && client.compare(0, 4, "a2j-") == 0 &&
           client.find_first_not_of("0123456789", 4) == std::string::npos;
}

static RtMidiError ShortMessageBridge(const std::string& port)
{
    return RtMidiError("\"" + port +
                           "\" is a port of the JACK-to-ALSA MIDI bridge (a2jmidid), which drops every "
                           "message longer than 16 bytes: the firmware would never reach the instrument. "
                           "Choose the instrument's ALSA port instead, or start JACK with its ALSA MIDI "
                           "back end (jackd -X seq) and choose the port it makes.",
                       RtMidiError::INVALID_DEVICE);
}

void MidiOutput::Open(int index, const std::string& name, const std::string& port_name)
{
    if (name.empty())
        throw RtMidiError(ServiceFound() ? "No MIDI output port is available." : kNoMidiServiceText,
                          RtMidiError::NO_DEVICES_FOUND);
    const bool jack = UsesJack();
    if (jack) {
        if (watch_.ServerGone()) {
            // The library's client died with the server it knew; a new one meets a
            // restarted server.
            Renew();
            stalled_ = false;
        }
        watch_.Open();
        // A stopped server would keep the library's open waiting for as long as it stays so.
        CheckJackResponding();
        if (stalled_) {
            // It goes on again: the abandoned port can be closed now, and a fresh library
            // output starts with an empty queue.
            Renew();
            stalled_ = false;
        }
    }
    const int found = FindPort(index, name);
    if (found < 0)
        throw RtMidiError("The MIDI output port \"" + name + "\" is no longer available.",
                          RtMidiError::INVALID_DEVICE);
    if (jack && IsShortMessageBridge(name))
        throw ShortMessageBridge(name);
    std::vector<std::string> before;
    if (jack) {
        before = SourcesBeforeOpen(name);
        if (!before.empty())
            throw OtherSenders(before, name);
        // A port left open stays connected: no new connection will be reported for it.
        const bool ours_there = out_->isPortOpen() && destination_ == name && !own_source_.empty();
        watch_.Watch(name, ours_there ? own_source_ : std::string());
    }
    out_->openPort(unsigned(found), port_name);
    ThrowIfReported(false);
    destination_ = name;
    handed_at_.clear();
    if (jack) {
        try {
            ClaimJackDestination(name, before);
            CheckJackDestination();
        } catch (RtMidiError&) {
            out_->closePort();
            error_pending_ = false;
            throw;
        }
    }
}

void MidiOutput::Send(const std::vector<unsigned char>& message)
{
    // Checked before every message, so one that went into the void is noticed at the next
    // step; with the server gone or stopped the library would queue and at last block.
    if (UsesJack()) {
        CheckJackDestination();
    } else if (FindPort(-1, destination_) < 0) {
        // A sequencer whose destination left drops what is sent to it without a word.
        // RtMidi offers no way to ask who else sends to it (ALSA has one, the library does
        // not reach it), so other senders are not looked for here.
        throw RtMidiError("The MIDI port \"" + destination_ + "\" has disappeared.",
                          RtMidiError::DRIVER_ERROR);
    }
    out_->sendMessage(&message);
    ThrowIfReported(true);
    if (UsesJack()) {
        handed_at_.push_back(jack_get_time());
        watch_.NoteHandOver();
    }
}

int MidiOutput::EndWatch()
{
    if (!UsesJack() || !watch_.IsOpen())
        return 0;
    watch_.WaitPastLastHandOver();
    if (const std::vector<std::string> seen = SourcesSinceOurs(true, nullptr); !seen.empty())
        throw OtherSenders(seen, destination_);
    return watch_.XrunsNearHandOvers();
}

void MidiOutput::Close()
{
    if (stalled_)
        return;
    if (UsesJack() && out_->isPortOpen() && watch_.IsOpen() && !watch_.ServerGone())
        CheckJackResponding();
    // A server that died with our last message still queued here never passed it on.
    if (UsesJack() && out_->isPortOpen() && watch_.ServerGone() && NotTaken() > 0)
        throw RtMidiError("The JACK server has stopped.", RtMidiError::DRIVER_ERROR);
    out_->closePort();
    ThrowIfReported(false);
}

// The library's queue is emptied into the server's graph at every processing cycle, so a
// message handed over before the last cycle began went out, and one handed over since has
// not: a dead server never passes it on, a stopped one may once it goes on again. While
// the server runs, everything queued goes out.
int MidiOutput::NotTaken() const
{
    if (!UsesJack() || (!watch_.ServerGone() && watch_.ServerResponding()))
        return 0;
    const uint64_t last_cycle = watch_.LastCycleStart();
    return int(std::count_if(handed_at_.begin(), handed_at_.end(),
                             [&](uint64_t at) { return at >= last_cycle; }));
}

bool MidiOutput::isPortOpen() const
{
    return out_->isPortOpen() && !stalled_;
}
