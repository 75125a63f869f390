#pragma once

#include <memory>
#include <string>
#include <vector>

#include "transfer/midi_output.h"

// A fresh output on the MIDI service. Throws CommandError (EXIT_PORT) when there is none.
std::unique_ptr<MidiOutput> MakeOutput(OutputUse use = OutputUse::send);

// The output ports' names, in the order `list` shows them.
// Throws CommandError (EXIT_PORT) when the MIDI service cannot list them.
std::vector<std::string> ListOutputPorts(MidiOutput* output = nullptr);

// Why `output` lists no port, in a line for the user: no MIDI service runs at all, or
// it has no port.
std::string NoPortText(MidiOutput& output);
