#pragma once

#include <jack/types.h>

#include <string>

// Another program's MIDI output on the current JACK server, connected to a destination port,
// as a second updater or a sequencer left running would be. It sends nothing. On libjack
// itself, as MidiCapture is, for the same reason: it goes by closing its client.
class MidiSource
{
public:
    // Opens port "out" of client `client_name` to `destination` (a full "client:port" name).
    // Throws std::runtime_error when the server refuses it or the destination is not there.
    MidiSource(const std::string& client_name, const std::string& destination);
    ~MidiSource();
    MidiSource(const MidiSource&) = delete;
    MidiSource& operator=(const MidiSource&) = delete;

    // Its full port name as JACK lists it.
    std::string Name() const { return name_; }

private:
    // JACK's process thread: an output port's buffer is the client's to clear in every cycle.
    static int Process(jack_nframes_t frames, void* port);

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::string name_;
};
