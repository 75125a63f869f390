#pragma once

#include <string>
#include <vector>

#include <RtMidi.h>

// The one MIDI output object; null until start-up creates it, never deleted
// (JACK's thread may still read a destroyed object's queue).
extern RtMidiOut* midi;

// The only place that knows which MIDI back end is in use.

// Creates the output object on the first compiled back end that lists an output
// port, else on the first that can be created at all.
// Throws RtMidiError when no back end can be created.
RtMidiOut* CreateMidiOutput(const std::string& client_name);

// Appends the names of the output ports (UTF-8) to names, in the library's order;
// on a failure, those listed before it are there.
// Throws RtMidiError.
void ListMidiOutputs(RtMidiOut* out, std::vector<std::string>& names);

// Opens the port called `name`: at `index` where it still is, else wherever it
// moved to since it was listed. Replaces `out` when the service it was made for has
// gone and come back.
// Throws RtMidiError when the port is gone or cannot be opened.
void OpenMidiOutput(RtMidiOut*& out, int index, const std::string& name, const std::string& port_name);

// Hands one whole message to the library.
// Throws RtMidiError when the library reports a failure at any level, or when the
// destination or the MIDI service is gone (the library would drop the message silently).
void SendMidiMessage(RtMidiOut* out, std::vector<unsigned char>& message);

// Closes the port; closing a closed port does nothing.
// Throws RtMidiError when the library reports a failure.
void CloseMidiOutput(RtMidiOut* out);
