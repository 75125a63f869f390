#pragma once

#include <string>

class RtMidiOut;

// Another program's MIDI output on the JACK back end, connected to a destination port, as a
// second updater or a sequencer left running would be.
class MidiSource
{
public:
    // Opens port "out" of client `client_name` to `destination` (a full "client:port" name).
    // Throws RtMidiError, or std::runtime_error when the destination is not listed.
    MidiSource(const std::string& client_name, const std::string& destination);
    ~MidiSource();
    MidiSource(const MidiSource&) = delete;
    MidiSource& operator=(const MidiSource&) = delete;

    // Its full port name as JACK lists it.
    std::string Name() const { return name_; }

private:
    RtMidiOut* out_;
    std::string name_;
};
