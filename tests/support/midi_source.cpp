#include "tests/support/midi_source.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <stdexcept>

MidiSource::MidiSource(const std::string& client_name, const std::string& destination)
{
    client_ = jack_client_open(client_name.c_str(), JackNoStartServer, nullptr);
    if (!client_)
        throw std::runtime_error("no JACK client " + client_name);
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!port_ || jack_set_process_callback(client_, Process, port_) != 0 || jack_activate(client_) != 0) {
        jack_client_close(client_);
        throw std::runtime_error("no JACK MIDI output port " + client_name + ":out");
    }
    name_ = jack_port_name(port_);
    if (!jack_port_by_name(client_, destination.c_str()) ||
        jack_connect(client_, name_.c_str(), destination.c_str()) != 0) {
        jack_client_close(client_);
        throw std::runtime_error("no MIDI port " + destination);
    }
}

MidiSource::~MidiSource()
{
    // Deactivates it first; the server takes the port, and its connection, with the client.
    jack_client_close(client_);
}

int MidiSource::Process(jack_nframes_t frames, void* port)
{
    jack_midi_clear_buffer(jack_port_get_buffer(static_cast<jack_port_t*>(port), frames));
    return 0;
}
