#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <RtMidi.h>

#include "transfer/jack_watch.h"
#include "transfer/transfer_output.h"

// One MIDI output and its port: the only place that knows which MIDI back end is in use.
// Several may live in one process, each opening a port of its own. A library object it
// makes is destroyed only once its port is closed and JACK's thread is done with its queue,
// and only while the server can take its client's close; one whose server has gone or
// stopped is kept for the life of the process instead. A process that ends with its client
// open makes the server wait for it, seconds at a time, stalling every program on it.
// On JACK, it also makes sure that it is the destination's only source from the open to
// the end of the watch (anything else sending to an instrument mid-update corrupts the
// image it receives, and a source that came and went between two messages is no less
// harmful), it notes the server's xruns near its messages, and it never hands
// the library anything while the server has stopped processing: the library would queue
// it and at last spin forever on a full queue.
// What the user is told when no MIDI service at all can be reached.
extern const char kNoMidiServiceText[];

class MidiOutput : public TransferOutput
{
public:
    // Makes the library's output on the first compiled back end that lists an output port,
    // else on the first that can be made at all.
    // Throws RtMidiError when no back end can be made.
    explicit MidiOutput(const std::string& client_name);
    // Closes the port, if open, and the library's client, where the server can take it.
    ~MidiOutput() override;
    MidiOutput(const MidiOutput&) = delete;
    MidiOutput& operator=(const MidiOutput&) = delete;

    // Appends the names of the output ports (UTF-8) to names, in the library's order; on a
    // failure, those listed before it are there. None on JACK when no server runs, nor
    // from one that went away; after it went away, a fresh library output meets the next.
    // Throws RtMidiError.
    void ListPorts(std::vector<std::string>& names);

    // Whether a MIDI service runs to list and open ports on: on JACK, a server; the other
    // back ends run whenever they could be made.
    bool ServiceFound();

    // Opens the port called `name`: at `index` where it still is, else wherever it moved to
    // since it was listed. After the JACK server went away and came back, or stopped
    // processing and went on again, it first makes a fresh library output.
    // Throws RtMidiError when the port is gone or cannot be opened, when something else
    // already sends to it (JACK), when it belongs to a bridge that drops long messages
    // (JACK's a2jmidid), or when the JACK server is gone or not responding.
    void Open(int index, const std::string& name, const std::string& port_name);

    // Throws RtMidiError when the library reports a failure at any level, when the
    // destination or the MIDI service is gone (the library would drop the message silently),
    // when the JACK server is not responding, or when something else now sends to the
    // destination.
    void Send(const std::vector<unsigned char>& message) override;

    // Throws RtMidiError when the library reports a failure, or when the JACK server is not
    // responding: the port is then left as it is (closing it would wait on the server) and
    // counts as closed here.
    void Close() override;

    int NotTaken() const override;
    // On JACK: throws RtMidiError when another program connected to the destination at any
    // moment since the port was opened, however briefly; else returns how many times the
    // server fell behind (xruns) near one of our messages. Elsewhere: 0. Waits at most
    // JackWatch::stall_bound_ms for the server to get past the last message.
    int EndWatch() override;

    // Whether a port is open for sending; a port left to a stalled server is not.
    bool isPortOpen() const;

private:
    static void HearError(RtMidiError::Type type, const std::string& text, void* self);
    void Adopt(RtMidiOut* out);
    void Release(RtMidiOut* out);
    // Makes a fresh library output in place of the current one.
    void Renew();
    void ThrowIfReported(bool warnings_fail);
    bool UsesJack() const;
    void CheckJackResponding();
    void CheckJackDestination();
    bool MeetJackServer();
    std::vector<std::string> SourcesBeforeOpen(const std::string& name);
    void ClaimJackDestination(const std::string& name, const std::vector<std::string>& before);
    std::vector<std::string> SourcesSinceOurs(bool to_the_end, bool* ours_broken) const;
    int FindPort(int index, const std::string& name);

    std::string client_name_;
    RtMidiOut* out_ = nullptr;

    // What the library reported since the last call (RtMidi hands failures, warnings too,
    // to a callback instead of throwing).
    bool error_pending_ = false;
    RtMidiError::Type pending_type_ = RtMidiError::UNSPECIFIED;
    std::string pending_text_;

    // JACK's own view of the destination and of the server.
    JackWatch watch_;
    // The port was left open to a server that stopped processing.
    bool stalled_ = false;
    // The name of the port opened last, and (JACK) the full name of our own port feeding it:
    // the library does not tell it, and JACK renames a client whose name is taken.
    std::string destination_;
    std::string own_source_;
    // When each message since the open was handed to the library (JACK's clock).
    std::vector<uint64_t> handed_at_;
};
