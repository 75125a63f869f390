#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi/destination_guard.h"
#include "ports/port_match.h"
#include "transfer/transfer_output.h"

class RtMidiOut;

// One MIDI output and its port: the only place that knows which MIDI back end is in use, and
// the only one that hears the MIDI library: every failure leaves here as a TransferError.
// Several may live in one process, each opening a port of its own. A library object it
// makes is destroyed only once its port is closed and the back end is done with it, and
// only while the service can take its client's close (its guard says so); one whose service
// has gone or stopped is kept for the life of the process instead. A process that ends with
// its JACK client open makes the server wait for it, seconds at a time, stalling every
// program on it. What the system can tell beyond the library (another source feeding the
// destination, a stalled service, xruns near our messages) its DestinationGuard tells.

// What the user is told when no MIDI service at all can be reached.
extern const char kNoMidiServiceText[];
// What the user is told when the MIDI service does not answer: on JACK, a stopped server.
extern const char kServiceNotRespondingText[];

// How long a front end waits for the MIDI service to take its clients and list its ports.
// A JACK server that has stopped (SIGSTOP, a debugger) keeps a client's open waiting for as
// long as it stays so. A running one answers a listing in about 40 ms and makes a sending
// output in about 200 ms (the library's client waits for a few of the server's cycles to be
// activated), a few times that on a loaded machine, in a sanitizer build or with long periods;
// three seconds is far past that, and still short for a user who waits.
inline constexpr std::chrono::milliseconds kServiceAnswerBound{3000};

// What an output is made for. One that only lists opens no port, so it needs no watch of a
// destination: on JACK it spares the guard's client, which costs as much again to make, and
// the library's own, whose activation waits on the server's cycles: it reads the ports once,
// through a client that is never activated.
enum class OutputUse
{
    send,
    list_only,
};

class MidiOutput : public TransferOutput, private GuardedOutput
{
public:
    // Makes the library's output on the first compiled back end that lists an output port,
    // else on the first that can be made at all.
    // Throws TransferError when no back end can be made.
    explicit MidiOutput(const std::string& client_name, OutputUse use = OutputUse::send);
    // Closes the port, if open, and the library's client, where the server can take it.
    ~MidiOutput() override;
    MidiOutput(const MidiOutput&) = delete;
    MidiOutput& operator=(const MidiOutput&) = delete;

    // Appends the names of the output ports (UTF-8) to names, in the library's order; on a
    // failure, those listed before it are there. None on JACK when no server runs, nor
    // from one that went away; after it went away, a fresh library output meets the next.
    // A list_only output on JACK gives the ports it read when it was made.
    // Throws TransferError.
    void ListPorts(std::vector<std::string>& names);

    // The back end in use, as the MIDI library names it for programs: "jack", "alsa", "core",
    // "winmm", ...
    std::string BackEndName() const;

    // Whether a MIDI service runs to list and open ports on: on JACK, a server; the other
    // back ends run whenever they could be made.
    bool ServiceFound();

    // Opens the port called `name` (not on a list_only output): at `index` where it still is, else wherever
    // it moved to since it was listed. After the JACK server went away and came back, or stopped processing
    // and went on again, it first makes a fresh library output. Throws TransferError when the port is gone or
    // cannot be opened, when something else already sends to it (where the guard can tell), when it belongs
    // to a bridge that drops long messages (JACK's a2jmidid), or when the JACK server is gone or not
    // responding.
    void Open(int index, const std::string& name, const std::string& port_name);

    // Throws TransferError when the library reports a failure at any level, when the
    // destination or the MIDI service is gone (the library would drop the message silently),
    // when the JACK server is not responding, or when something else now sends to the
    // destination (where the guard can tell).
    void Send(const std::vector<unsigned char>& message) override;

    // Throws TransferError when the library reports a failure, or when the MIDI service is not
    // responding: before the close (a JACK server found stopped; closing would wait on it), or
    // while the close waited on it, kServiceAnswerBound at most and only for as long as the
    // service answers. The port is then left as it is and counts as closed here.
    void Close() override;

    // How the back end numbers the names it lists: Windows multimedia adds each port's place.
    PortNumbering Numbering() const;
    // CoreMIDI queues a message and returns; the other back ends hand it on before they
    // return, and Windows multimedia returns only once it has played.
    bool SendsReturnEarly() const override;

    int NotTaken() const override;
    // As the guard says (DestinationGuard::EndWatch). On JACK it waits at most
    // JackWatch::stall_bound_ms for the server to get past the last message.
    int EndWatch() override;

    // The service runs yet does not answer now (DestinationGuard::ServiceStopped); told at once.
    bool ServiceStopped() const;

    // Whether a port is open for sending; a port left to a stalled server is not.
    bool isPortOpen() const;

private:
    friend struct MidiLibraryHearing;
    void Heard(bool warning, const std::string& text);
    void Choose(int api, RtMidiOut* out);
    void Adopt(RtMidiOut* out);
    void Release(RtMidiOut* out);
    void RenewOutput() override;
    void RenewIfLeft();
    bool LibraryPortOpen() const override;
    bool CallLibrary(RtMidiOut* out, std::function<void()> call);
    void ThrowIfReported(bool warnings_fail);
    int FindPort(int index, const std::string& name);

    std::string client_name_;
    OutputUse use_;
    // list_only: its service answered when its ports were counted.
    bool service_answered_ = false;
    // The library's back end in use (an RtMidi::Api).
    int api_ = 0;
    // None on a list_only output on JACK, which lists without the library, and after a close
    // that did not return, until a fresh one is made.
    RtMidiOut* out_ = nullptr;
    // The ports such an output read when it was made.
    std::optional<std::vector<std::string>> listed_;
    // Chosen for the back end of the first library output.
    std::unique_ptr<DestinationGuard> guard_;

    // What the library reported since the last call (RtMidi hands failures, warnings too,
    // to a callback instead of throwing).
    bool error_pending_ = false;
    bool pending_warning_ = false;
    std::string pending_text_;

    // The name of the port opened last.
    std::string destination_;
};
