#pragma once

#include <optional>
#include <string>
#include <vector>

// The JACK server's MIDI input ports, where an output can send, by full name ("client:port")
// and in the server's order, which is the MIDI library's order too. Read through a client
// that is never activated: it takes no part in the server's cycles, so nothing waits for
// one (the library's own client is activated as it is made, and costs as much again to
// close). None when no server runs.
std::optional<std::vector<std::string>> JackMidiDestinations(const std::string& client_name);

// The server's MIDI output ports, where an input can read, the same way: the MIDI library's
// inputs, in its order.
std::optional<std::vector<std::string>> JackMidiSources(const std::string& client_name);
