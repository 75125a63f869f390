#include "tests/support/midi_source.h"

#include <stdexcept>
#include <thread>

#include <RtMidi.h>

MidiSource::MidiSource(const std::string& client_name, const std::string& destination)
    : out_(new RtMidiOut(RtMidi::UNIX_JACK, client_name)), name_(client_name + ":out")
{
    for (unsigned i = 0; i < out_->getPortCount(); ++i) {
        if (out_->getPortName(i) == destination) {
            out_->openPort(i, "out");
            return;
        }
    }
    delete out_;
    throw std::runtime_error("no MIDI port " + destination);
}

MidiSource::~MidiSource()
{
    out_->closePort();
    // It sent nothing, but JACK's thread may still be in its callback for one more period.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    delete out_;
}
