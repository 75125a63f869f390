#include "transfer/midi_output.h"

#include <atomic>
#include <iostream>

#include <jack/jack.h>

RtMidiOut* midi = nullptr;

// RtMidi hands failures to this callback instead of throwing, warnings included; the
// calls below turn what it heard into exceptions, so no failed send goes unnoticed.
static bool error_pending = false;
static RtMidiError::Type pending_type = RtMidiError::UNSPECIFIED;
static std::string pending_text;

static void HearMidiError(RtMidiError::Type type, const std::string& text, void*)
{
    if (error_pending)
        return;
    error_pending = true;
    pending_type = type;
    pending_text = text;
}

static bool IsWarning(RtMidiError::Type type)
{
    return type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING;
}

// Throws RtMidiError for what the library reported since the last call; warnings
// only when warnings_fail, else they go to standard error as the library would put them.
static void ThrowIfReported(bool warnings_fail)
{
    if (!error_pending)
        return;
    error_pending = false;
    if (IsWarning(pending_type) && !warnings_fail) {
        std::cerr << pending_text << std::endl;
        return;
    }
    throw RtMidiError(pending_text, pending_type);
}

// JACK's own view of the destination. RtMidi's JACK back end keeps sending into the void
// when the destination or the server is gone, so the port is watched through a client
// of our own that the server tells when it shuts down.
static jack_client_t* watch_client = nullptr;
static std::atomic<bool> server_gone{false};
static std::string open_destination;
static std::string midi_client_name;

static void OnJackShutdown(void*)
{
    server_gone = true;
}

static bool UsesJack(RtMidiOut* out)
{
    return out->getCurrentApi() == RtMidi::UNIX_JACK;
}

static void WatchJack()
{
    if (watch_client && !server_gone)
        return;
    // A client whose server went away stays a zombie; it is left, not closed, as closing
    // it talks to the dead server.
    server_gone = false;
    watch_client = jack_client_open("Tarvin Updater Monitor", JackNoStartServer, nullptr);
    if (!watch_client)
        throw RtMidiError("The JACK server is not running.", RtMidiError::DRIVER_ERROR);
    // Not activated: it takes no part in the server's cycles, and still hears the shutdown.
    jack_on_shutdown(watch_client, OnJackShutdown, nullptr);
}

// Throws RtMidiError when the destination cannot be receiving what is sent.
static void CheckJackDestination()
{
    if (server_gone)
        throw RtMidiError("The JACK server has stopped.", RtMidiError::DRIVER_ERROR);
    jack_port_t* port = jack_port_by_name(watch_client, open_destination.c_str());
    if (!port)
        throw RtMidiError("The MIDI port \"" + open_destination + "\" has disappeared.",
                          RtMidiError::DRIVER_ERROR);
    const char** connections = jack_port_get_all_connections(watch_client, port);
    const bool connected = connections && connections[0];
    jack_free(connections);
    if (!connected)
        throw RtMidiError("The MIDI port \"" + open_destination + "\" is no longer connected.",
                          RtMidiError::DRIVER_ERROR);
}

// The library's automatic choice gives up when the first back end (ALSA) cannot open,
// even where another one would work, so each compiled back end is tried in turn.
RtMidiOut* CreateMidiOutput(const std::string& client_name)
{
    midi_client_name = client_name;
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
        out->setErrorCallback(HearMidiError, nullptr);
        const unsigned count = out->getPortCount();
        error_pending = false;
        if (count > 0) {
            // An unused back end that never opened a port is safe to destroy.
            delete fallback;
            return out;
        }
        if (!fallback)
            fallback = out;
        else
            delete out;
    }
    if (fallback)
        return fallback;
    throw RtMidiError(last_error, RtMidiError::NO_DEVICES_FOUND);
}

void ListMidiOutputs(RtMidiOut* out, std::vector<std::string>& names)
{
    const unsigned count = out->getPortCount();
    ThrowIfReported(false);
    for (unsigned i = 0; i < count; ++i) {
        std::string name = out->getPortName(i);
        ThrowIfReported(true);
        names.push_back(name);
    }
}

// Where the port called name is now, or -1. Ports come and go after start-up, and the
// JACK back end does not even refuse an index beyond its list.
static int FindPort(RtMidiOut* out, int index, const std::string& name)
{
    const unsigned count = out->getPortCount();
    ThrowIfReported(false);
    int found = -1;
    if (index >= 0 && unsigned(index) < count && out->getPortName(index) == name)
        found = index;
    for (unsigned i = 0; i < count && found < 0; ++i)
        if (out->getPortName(i) == name)
            found = int(i);
    // A name that cannot be read is no match; the library's word on it is not a failure here.
    error_pending = false;
    return found;
}

void OpenMidiOutput(RtMidiOut*& out, int index, const std::string& name, const std::string& port_name)
{
    if (name.empty())
        throw RtMidiError("No MIDI output port is available.", RtMidiError::NO_DEVICES_FOUND);
    const bool jack = UsesJack(out);
    if (jack && server_gone) {
        // The library's client died with the server it knew; a new one meets a restarted
        // server. The old object is left alone: tearing it down would talk to the dead one.
        RtMidiOut* fresh = new RtMidiOut(RtMidi::UNIX_JACK, midi_client_name);
        fresh->setErrorCallback(HearMidiError, nullptr);
        // Still referenced, like `midi`, so that it is kept on purpose, not lost.
        static std::vector<RtMidiOut*>* const abandoned = new std::vector<RtMidiOut*>;
        abandoned->push_back(out);
        out = fresh;
    }
    if (jack)
        WatchJack();
    const int found = FindPort(out, index, name);
    if (found < 0)
        throw RtMidiError("The MIDI output port \"" + name + "\" is no longer available.",
                          RtMidiError::INVALID_DEVICE);
    out->openPort(unsigned(found), port_name);
    ThrowIfReported(false);
    open_destination = name;
    if (jack) {
        try {
            CheckJackDestination();
        } catch (RtMidiError&) {
            out->closePort();
            error_pending = false;
            throw;
        }
    }
}

void SendMidiMessage(RtMidiOut* out, std::vector<unsigned char>& message)
{
    // Checked before every message, so one that went into the void is noticed at the next
    // step; with the server gone the library would queue and at last block.
    if (UsesJack(out))
        CheckJackDestination();
    else if (FindPort(out, -1, open_destination) < 0)
        // A sequencer whose destination left drops what is sent to it without a word.
        throw RtMidiError("The MIDI port \"" + open_destination + "\" has disappeared.",
                          RtMidiError::DRIVER_ERROR);
    out->sendMessage(&message);
    ThrowIfReported(true);
}

void CloseMidiOutput(RtMidiOut* out)
{
    out->closePort();
    ThrowIfReported(false);
}
