#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <RtMidi.h>

#include "transfer/transfer_output.h"

typedef struct _jack_client jack_client_t;

// One MIDI output and its port: the only place that knows which MIDI back end is in use.
// Several may live in one process, each opening a port of its own. The library objects it
// makes are never destroyed, not even with it: JACK's thread may still read their queues,
// and a library object whose server has gone cannot be torn down safely.
class MidiOutput : public TransferOutput
{
public:
    // Makes the library's output on the first compiled back end that lists an output port,
    // else on the first that can be made at all.
    // Throws RtMidiError when no back end can be made.
    explicit MidiOutput(const std::string& client_name);
    // Closes the port, if open.
    ~MidiOutput() override;
    MidiOutput(const MidiOutput&) = delete;
    MidiOutput& operator=(const MidiOutput&) = delete;

    // Appends the names of the output ports (UTF-8) to names, in the library's order; on a
    // failure, those listed before it are there.
    // Throws RtMidiError.
    void ListPorts(std::vector<std::string>& names);

    // Opens the port called `name`: at `index` where it still is, else wherever it moved to
    // since it was listed. After the JACK server went away and came back, it first makes a
    // fresh library output for the new server.
    // Throws RtMidiError when the port is gone or cannot be opened.
    void Open(int index, const std::string& name, const std::string& port_name);

    // Throws RtMidiError when the library reports a failure at any level, or when the
    // destination or the MIDI service is gone (the library would drop the message silently).
    void Send(const std::vector<unsigned char>& message) override;

    // Throws RtMidiError when the library reports a failure.
    void Close() override;

    bool isPortOpen() const;

private:
    static void HearError(RtMidiError::Type type, const std::string& text, void* self);
    static void OnJackShutdown(void* self);
    void Adopt(RtMidiOut* out);
    void ThrowIfReported(bool warnings_fail);
    bool UsesJack() const;
    void WatchJack();
    void CheckJackDestination();
    int FindPort(int index, const std::string& name);

    std::string client_name_;
    RtMidiOut* out_ = nullptr;

    // What the library reported since the last call (RtMidi hands failures, warnings too,
    // to a callback instead of throwing).
    bool error_pending_ = false;
    RtMidiError::Type pending_type_ = RtMidiError::UNSPECIFIED;
    std::string pending_text_;

    // JACK's own view of the destination, through a client of our own that the server
    // tells when it shuts down.
    jack_client_t* watch_client_ = nullptr;
    std::atomic<bool> server_gone_{false};
    // The name of the port opened last.
    std::string destination_;
};
