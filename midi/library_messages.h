#pragma once

#include <string>

// Everything the MIDI libraries (RtMidi, JACK, ALSA) say on their own comes here. A user can
// act on none of it (a missing server alone makes 25 lines), and our own texts say what
// matters, so by default it goes nowhere; shown, it goes to standard error in the
// libraries' own words, for whoever looks into a MIDI set-up.

// The environment variable that shows the libraries' words when set to anything but ""
// or "0" (the window has no option for it).
extern const char kMidiVerboseVariable[];

// Sends JACK's and ALSA's messages here from now on. Their handlers are process-wide; call
// it before the first use of either library. Calling it again does nothing.
void RouteMidiLibraryMessages();

// Whether the libraries' words are shown: as the environment variable says, until a
// program decides it.
void ShowMidiLibraryMessages(bool shown);
bool MidiLibraryMessagesShown();

// One message of a library (one or more lines); blank lines are dropped.
void MidiLibrarySaid(const std::string& text);

// RtMidi writes to std::cerr where no error callback is set yet, that is while its
// objects are made: for its life this takes what its own thread writes there and passes it
// on above. Other threads write to std::cerr as ever meanwhile, even while the library keeps
// this one waiting for good (a stopped JACK server).
class LibraryStderrCapture
{
public:
    LibraryStderrCapture();
    ~LibraryStderrCapture();
    LibraryStderrCapture(const LibraryStderrCapture&) = delete;
    LibraryStderrCapture& operator=(const LibraryStderrCapture&) = delete;

private:
    std::string captured_;
    std::string* outer_;
};
