#include "midi/midi_output.h"
#include "text/translation.h"

#include <RtMidi.h>

#include <algorithm>
#include <functional>

#include "midi/bounded_work.h"

#ifdef TARVIN_WITH_JACK
#include "midi/jack_ports.h"
#endif
#include "midi/library_messages.h"

const char kNoMidiServiceText[] = N_("No MIDI service is running: start JACK or connect a MIDI interface.");
#ifdef TARVIN_WITH_JACK
const char kServiceNotRespondingText[] = N_("The JACK server is not responding.");
#else
const char kServiceNotRespondingText[] = N_("The MIDI service is not responding.");
#endif

// Library objects kept for the life of the process (see the class comment); referenced
// here so that they are kept on purpose, not lost.
static void KeepForever(RtMidiOut* out)
{
    static std::vector<RtMidiOut*>* const kept = new std::vector<RtMidiOut*>;
    kept->push_back(out);
}

// The library's word on a failure, in the core's own terms.
static TransferError LibraryError(const RtMidiError& error)
{
    return TransferError(error.getType() == RtMidiError::NO_DEVICES_FOUND ? TransferErrorKind::Service
                                                                          : TransferErrorKind::Library,
                         error.getMessage());
}

struct MidiLibraryHearing
{
    static void Hear(RtMidiError::Type type, const std::string& text, void* self)
    {
        MidiLibrarySaid(text);
        static_cast<MidiOutput*>(self)->Heard(
            type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING, text);
    }
};

void MidiOutput::Heard(bool warning, const std::string& text)
{
    if (error_pending_)
        return;
    error_pending_ = true;
    pending_warning_ = warning;
    pending_text_ = text;
}

static std::unique_ptr<DestinationGuard> GuardFor(RtMidi::Api api, GuardedOutput& output)
{
#ifdef TARVIN_WITH_JACK
    if (api == RtMidi::UNIX_JACK)
        return MakeJackGuard(output);
#endif
#ifdef TARVIN_HAVE_ALSA
    if (api == RtMidi::LINUX_ALSA)
        return MakeAlsaGuard();
#endif
#ifdef _WIN32
    if (api == RtMidi::WINDOWS_MM)
        return MakeWinMmGuard();
#endif
    (void)api, (void)output;
    return std::make_unique<DestinationGuard>();
}

void MidiOutput::Adopt(RtMidiOut* out)
{
    out->setErrorCallback(MidiLibraryHearing::Hear, this);
    out_ = out;
    if (!guard_)
        guard_ = use_ == OutputUse::send ? GuardFor(out->getCurrentApi(), *this)
                                         : std::make_unique<DestinationGuard>();
    guard_->Attach();
}

// Throws TransferError for what the library reported since the last call; warnings only
// when warnings_fail (the library's words went their way as it said them).
void MidiOutput::ThrowIfReported(bool warnings_fail)
{
    if (!error_pending_)
        return;
    error_pending_ = false;
    if (pending_warning_ && !warnings_fail)
        return;
    throw TransferError(TransferErrorKind::Library, pending_text_);
}

// The library writes to standard error while it makes its objects, before any callback can
// hear it.
static RtMidiOut* MakeLibraryOutput(RtMidi::Api api, const std::string& client_name)
{
    LibraryStderrCapture capture;
    try {
        return new RtMidiOut(api, client_name);
    } catch (RtMidiError& error) {
        throw LibraryError(error);
    }
}

// The library's automatic choice gives up when the first back end (ALSA) cannot open,
// even where another one would work, so each compiled back end is tried in turn.
MidiOutput::MidiOutput(const std::string& client_name, OutputUse use) : client_name_(client_name), use_(use)
{
    RouteMidiLibraryMessages();
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    RtMidiOut* fallback = nullptr;
    std::optional<RtMidi::Api> fallback_api;
    bool fallback_answered = false;
    std::string last_error = "No MIDI back end is available.";
    for (RtMidi::Api api : apis) {
        RtMidiOut* out = nullptr;
        unsigned count = 0;
        bool answered = false;
#ifdef TARVIN_WITH_JACK
        if (use_ == OutputUse::list_only && api == RtMidi::UNIX_JACK) {
            // Listing alone needs no client of the library's, which would join the server's cycles.
            listed_ = JackMidiDestinations(client_name);
            answered = listed_.has_value();
            if (!listed_)
                listed_.emplace();
            count = unsigned(listed_->size());
        } else
#endif
        {
            try {
                out = MakeLibraryOutput(api, client_name);
            } catch (TransferError& error) {
                last_error = error.what();
                continue;
            }
            out->setErrorCallback(MidiLibraryHearing::Hear, this);
            count = out->getPortCount();
            // JACK's back end is made without a server, and says so when it counts.
            answered = !error_pending_;
            error_pending_ = false;
        }
        if (count > 0) {
            // An unused back end that never opened a port is safe to destroy.
            delete fallback;
            service_answered_ = answered;
            Choose(api, out);
            return;
        }
        if (!fallback_api) {
            fallback = out;
            fallback_api = api;
            fallback_answered = answered;
        } else {
            delete out;
        }
    }
    if (!fallback_api)
        throw TransferError(TransferErrorKind::Service, last_error);
    service_answered_ = fallback_answered;
    Choose(*fallback_api, fallback);
}

// Takes the back end chosen, with the library's output made on it; none where the ports were
// listed without the library.
void MidiOutput::Choose(int api, RtMidiOut* out)
{
    api_ = api;
    if (out) {
        listed_.reset();
        Adopt(out);
    } else {
        guard_ = std::make_unique<DestinationGuard>();
    }
}

MidiOutput::~MidiOutput()
{
    if (out_)
        Release(out_);
}

// A close, or a destruction, which closes the library's client: a JACK server that stops
// meanwhile keeps either waiting for as long as it stays stopped. It is waited for while the
// service can take it (its guard says so), kServiceAnswerBound at most; false when it did not
// return, and `out` is then left to it for the life of the process. Nobody hears the library
// while it runs: `out` must have no error callback, so that a call left behind calls no one.
bool MidiOutput::CallLibrary(RtMidiOut* out, std::function<void()> call)
{
    bool returned = false;
    try {
        // Nothing is begun that the service could not take: a call left to a server that died
        // would meet the library's next client to the next one.
        returned = guard_->CanRelease() &&
                   CallWhileAnswering(
                       std::move(call), [this] { return guard_->CanRelease(); }, kServiceAnswerBound);
    } catch (RtMidiError& error) {
        throw LibraryError(error);
    }
    if (!returned)
        KeepForever(out);
    return returned;
}

// A library object is let go of only where the service takes its client's close; else it is
// kept (see the class comment).
void MidiOutput::Release(RtMidiOut* out)
{
    // Nobody hears the library after this.
    out->setErrorCallback(nullptr, nullptr);
    if (!guard_->CanRelease()) {
        KeepForever(out);
        return;
    }
    try {
        if (out->isPortOpen() && !CallLibrary(out, [out] { out->closePort(); }))
            return;
        guard_->Released();
        if (!guard_->CanRelease()) {
            KeepForever(out);
            return;
        }
        CallLibrary(out, [out] { delete out; });
    } catch (TransferError&) {
        // Its port may be open still: it stays.
        KeepForever(out);
    }
}

void MidiOutput::RenewOutput()
{
    RtMidiOut* fresh = MakeLibraryOutput(RtMidi::Api(api_), client_name_);
    if (out_)
        Release(out_);
    Adopt(fresh);
}

// After a close that did not return, the library's output is its thread's: a fresh one takes
// its place before the next use.
void MidiOutput::RenewIfLeft()
{
    if (!out_)
        RenewOutput();
}

bool MidiOutput::LibraryPortOpen() const
{
    return out_ && out_->isPortOpen();
}

std::string MidiOutput::BackEndName() const
{
    return RtMidi::getApiName(RtMidi::Api(api_));
}

bool MidiOutput::ServiceFound()
{
    if (use_ == OutputUse::list_only)
        return service_answered_;
    return guard_->MeetService();
}

void MidiOutput::ListPorts(std::vector<std::string>& names)
{
    if (listed_) {
        names.insert(names.end(), listed_->begin(), listed_->end());
        return;
    }
    if (!guard_->MeetService())
        return;
    RenewIfLeft();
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
    RenewIfLeft();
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

static TransferError ListsOnlyError()
{
    return TransferError(TransferErrorKind::Library, "This MIDI output only lists ports.");
}

void MidiOutput::Open(int index, const std::string& name, const std::string& port_name)
{
    if (use_ == OutputUse::list_only)
        throw ListsOnlyError();
    if (name.empty()) {
        const bool service = ServiceFound();
        throw TransferError(service ? TransferErrorKind::Port : TransferErrorKind::Service,
                            Tr(service ? N_("No MIDI output port is available.") : kNoMidiServiceText));
    }
    guard_->BeforeFind();
    const int found = FindPort(index, name);
    if (found < 0)
        throw TransferError(
            TransferErrorKind::Port,
            FormatText(Tr(N_("The MIDI output port \"%s\" is no longer available.")), {name}));
    guard_->BeforeOpen(name, out_->isPortOpen() && destination_ == name);
    out_->openPort(unsigned(found), port_name);
    if (error_pending_ && !pending_warning_) {
        error_pending_ = false;
        guard_->OpenRefused(found, name, pending_text_);
        throw TransferError(TransferErrorKind::Library, pending_text_);
    }
    ThrowIfReported(false);
    destination_ = name;
    try {
        guard_->Opened(name);
    } catch (TransferError&) {
        out_->closePort();
        error_pending_ = false;
        throw;
    }
}

void MidiOutput::Send(const std::vector<unsigned char>& message)
{
    if (use_ == OutputUse::list_only)
        throw ListsOnlyError();
    // A port left to a close that did not return is no port to send to.
    if (!out_)
        throw TransferError(TransferErrorKind::NotResponding, Tr(kServiceNotRespondingText));
    guard_->BeforeSend();
    // A back end whose destination left drops what is sent to it without a word.
    if (!guard_->WatchesDestination() && FindPort(-1, destination_) < 0)
        throw TransferError(TransferErrorKind::Port, PortGoneText(destination_));
    out_->sendMessage(&message);
    ThrowIfReported(true);
    guard_->HandedOver();
}

int MidiOutput::EndWatch()
{
    return guard_->EndWatch();
}

void MidiOutput::Close()
{
    if (!out_ || guard_->Stalled())
        return;
    guard_->BeforeClose();
    out_->setErrorCallback(nullptr, nullptr);
    if (guard_->ServiceGone()) {
        // Its port went with it, and all it took went out.
        KeepForever(out_);
        out_ = nullptr;
        return;
    }
    bool closed = false;
    try {
        closed = CallLibrary(out_, [out = out_] { out->closePort(); });
    } catch (TransferError&) {
        out_->setErrorCallback(MidiLibraryHearing::Hear, this);
        throw;
    }
    if (!closed) {
        // Left to the service; whatever it does with the port, it counts as closed here.
        out_ = nullptr;
        throw TransferError(TransferErrorKind::NotResponding, Tr(kServiceNotRespondingText));
    }
    out_->setErrorCallback(MidiLibraryHearing::Hear, this);
}

PortNumbering MidiOutput::Numbering() const
{
    return api_ == RtMidi::WINDOWS_MM ? PortNumbering::space_number : PortNumbering::none;
}

bool MidiOutput::SendsReturnEarly() const
{
    return api_ == RtMidi::MACOSX_CORE;
}

int MidiOutput::NotTaken() const
{
    return guard_->NotTaken();
}

bool MidiOutput::ServiceStopped() const
{
    return guard_->ServiceStopped();
}

bool MidiOutput::isPortOpen() const
{
    return out_ && out_->isPortOpen() && !guard_->Stalled();
}
