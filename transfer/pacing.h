#pragma once

#include "text/translation.h"
#include <chrono>
#include <string>

// How long a transfer takes at given settings, and whether a 5-pin MIDI cable keeps up
// with them. No toolkit here: the window and the command line say the same.

// Data messages an image of `length` bytes takes: length / packet_size, rounded up.
long DataMessageCount(long length, int packet_size);

// Messages of a whole transfer: the header, the data messages and the trailer.
long TransferMessageCount(long length, int packet_size);

// Nominal time of a whole transfer in milliseconds: one interval for the header and for
// each data message, one more for the tick that finds the image exhausted, before the
// trailer leaves: (D + 2) x interval.
long long NominalTransferMs(long length, int packet_size, int interval_ms);

// What the user waits for before the pause for the instrument to finish: the nominal time
// and one interval more, to the step that closes the port: (D + 3) x interval.
long long SendingMs(long length, int packet_size, int interval_ms);

// The estimate of what the user waits for: "about 5 s + 5 s to finish", the pause apart as
// it does not depend on the settings; "about 5 s" without a pause.
std::string EstimateText(long long sending_ms, int pause_seconds);

// "about 8 s", "about 1 min 0 s", "about 7 min 55 s" (to the nearest second);
// "less than 1 s" below half a second.
std::string DurationText(long long ms);

// The same without "about", for a time measured: "8 s", "1 min 0 s", "less than 1 s".
std::string SpanText(long long ms);

// 5-pin DIN MIDI: 31,250 baud, a start and a stop bit around each byte.
inline constexpr long long kMidiCableBitsPerSecond = 31250;
inline constexpr long long kMidiCableBitsPerByte = 10;
inline constexpr long long kMidiWireBytesPerSecond = kMidiCableBitsPerSecond / kMidiCableBitsPerByte;

// How long `bytes` take on the wire at kMidiWireBytesPerSecond, rounded up.
std::chrono::microseconds WireTime(long bytes);

// Whether a full data message takes longer on a 5-pin DIN MIDI cable (31,250 baud,
// 10 bits a byte) than the interval, so that messages would pile up in the interface.
bool TooFastForMidiCable(int packet_size, int interval_ms);

// What settings a MIDI cable cannot carry are marked with, wherever they are shown.
inline constexpr char kMidiCableNote[] = N_("USB only: too fast for a 5-pin MIDI cable.");

// The plain-words note for settings a MIDI cable cannot carry, naming what to choose
// instead; empty when the cable keeps up.
std::string MidiCableWarning(int packet_size, int interval_ms);
