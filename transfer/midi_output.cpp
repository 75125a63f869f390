#include "transfer/midi_output.h"

#include <iostream>

#include <jack/jack.h>

// Library objects kept for the life of the process (see the class comment); referenced
// here so that they are kept on purpose, not lost.
static void KeepForever(RtMidiOut* out)
{
    static std::vector<RtMidiOut*>* const kept = new std::vector<RtMidiOut*>;
    kept->push_back(out);
}

void MidiOutput::HearError(RtMidiError::Type type, const std::string& text, void* self)
{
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
}

// Throws RtMidiError for what the library reported since the last call; warnings only when
// warnings_fail, else they go to standard error as the library would put them.
void MidiOutput::ThrowIfReported(bool warnings_fail)
{
    if (!error_pending_)
        return;
    error_pending_ = false;
    if (IsWarning(pending_type_) && !warnings_fail) {
        std::cerr << pending_text_ << std::endl;
        return;
    }
    throw RtMidiError(pending_text_, pending_type_);
}

// The library's automatic choice gives up when the first back end (ALSA) cannot open,
// even where another one would work, so each compiled back end is tried in turn.
MidiOutput::MidiOutput(const std::string& client_name) : client_name_(client_name)
{
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    RtMidiOut* fallback = nullptr;
    std::string last_error = "No MIDI back end is available.";
    for (RtMidi::Api api : apis) {
        RtMidiOut* out = nullptr;
        try {
            out = new RtMidiOut(api, client_name);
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
    if (out_->isPortOpen() && !server_gone_) {
        out_->closePort();
        error_pending_ = false;
    }
    // Nobody hears the library after this.
    out_->setErrorCallback(nullptr, nullptr);
    KeepForever(out_);
    // A client whose server went away is left, as closing it talks to the dead server.
    if (watch_client_ && !server_gone_)
        jack_client_close(watch_client_);
}

void MidiOutput::OnJackShutdown(void* self)
{
    static_cast<MidiOutput*>(self)->server_gone_ = true;
}

bool MidiOutput::UsesJack() const
{
    return out_->getCurrentApi() == RtMidi::UNIX_JACK;
}

// RtMidi's JACK back end keeps sending into the void when the destination or the server is
// gone, so the port is watched through a client of our own.
void MidiOutput::WatchJack()
{
    if (watch_client_ && !server_gone_)
        return;
    // A client whose server went away stays a zombie; it is left, not closed, as closing
    // it talks to the dead server.
    server_gone_ = false;
    watch_client_ = jack_client_open("Tarvin Updater Monitor", JackNoStartServer, nullptr);
    if (!watch_client_)
        throw RtMidiError("The JACK server is not running.", RtMidiError::DRIVER_ERROR);
    // Not activated: it takes no part in the server's cycles, and still hears the shutdown.
    jack_on_shutdown(watch_client_, OnJackShutdown, this);
}

// Throws RtMidiError when the destination cannot be receiving what is sent.
void MidiOutput::CheckJackDestination()
{
    if (server_gone_)
        throw RtMidiError("The JACK server has stopped.", RtMidiError::DRIVER_ERROR);
    jack_port_t* port = jack_port_by_name(watch_client_, destination_.c_str());
    if (!port)
        throw RtMidiError("The MIDI port \"" + destination_ + "\" has disappeared.",
                          RtMidiError::DRIVER_ERROR);
    const char** connections = jack_port_get_all_connections(watch_client_, port);
    const bool connected = connections && connections[0];
    jack_free(connections);
    if (!connected)
        throw RtMidiError("The MIDI port \"" + destination_ + "\" is no longer connected.",
                          RtMidiError::DRIVER_ERROR);
}

void MidiOutput::ListPorts(std::vector<std::string>& names)
{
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

void MidiOutput::Open(int index, const std::string& name, const std::string& port_name)
{
    if (name.empty())
        throw RtMidiError("No MIDI output port is available.", RtMidiError::NO_DEVICES_FOUND);
    const bool jack = UsesJack();
    if (jack && server_gone_) {
        // The library's client died with the server it knew; a new one meets a restarted
        // server. The old object is left alone: tearing it down would talk to the dead one.
        RtMidiOut* fresh = new RtMidiOut(RtMidi::UNIX_JACK, client_name_);
        out_->setErrorCallback(nullptr, nullptr);
        KeepForever(out_);
        Adopt(fresh);
    }
    if (jack)
        WatchJack();
    const int found = FindPort(index, name);
    if (found < 0)
        throw RtMidiError("The MIDI output port \"" + name + "\" is no longer available.",
                          RtMidiError::INVALID_DEVICE);
    out_->openPort(unsigned(found), port_name);
    ThrowIfReported(false);
    destination_ = name;
    if (jack) {
        try {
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
    // step; with the server gone the library would queue and at last block.
    if (UsesJack())
        CheckJackDestination();
    else if (FindPort(-1, destination_) < 0)
        // A sequencer whose destination left drops what is sent to it without a word.
        throw RtMidiError("The MIDI port \"" + destination_ + "\" has disappeared.",
                          RtMidiError::DRIVER_ERROR);
    out_->sendMessage(&message);
    ThrowIfReported(true);
}

void MidiOutput::Close()
{
    out_->closePort();
    ThrowIfReported(false);
}

bool MidiOutput::isPortOpen() const
{
    return out_->isPortOpen();
}
