#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How a MIDI output port's name is shown where room is short: the window's device line,
// tarvin-send's list and verdicts. The full name stays what the Device menu lists and what
// --port takes.

// Characters (not bytes) of a name that fit the fixed-width window's device line after
// "Device: ".
inline constexpr std::size_t kReadablePortChars = 44;

// A JACK name whose client and port are the same ("Synth:Synth") once; a name longer than
// max_chars characters shortened in its middle with an ellipsis, so that its start (the
// device) and its end (the port, a number) stay. Names of other back ends are only
// shortened: their client:port is followed by an address (ALSA) or carries no colon.
// The name is UTF-8; a character is never cut. max_chars below 3 counts as 3.
std::string ReadablePortName(const std::string& name, std::size_t max_chars = kReadablePortChars);

// The names of ports used together (tarvin-send's verdict and progress lines), each as
// ReadablePortName shows it, but in full where two would read the same: two long names that
// differ only in their middle.
std::vector<std::string> DistinctPortNames(const std::vector<std::string>& names,
                                           std::size_t max_chars = kReadablePortChars);
