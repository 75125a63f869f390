#pragma once

#include <gtest/gtest.h>

#include <jack/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A MIDI input port in this process, on the current JACK server, that keeps every message it
// receives (but MIDI clock and active sensing). Made on libjack itself: the MIDI library
// unregisters a port while its client is active, and libjack's notification thread walks the
// client's ports unlocked meanwhile (a graph change elsewhere, as another capture closing,
// makes it), which crashed a test now and then. Closing the client ends both at once.
class MidiCapture
{
public:
    struct Message
    {
        std::vector<unsigned char> bytes;
        std::chrono::steady_clock::time_point at;
    };

    // Opens the port as "client_name:port_name" (the client is named like the port when
    // client_name is empty; JACK renames a client whose name is taken). Throws
    // std::runtime_error when the server refuses it.
    explicit MidiCapture(const std::string& port_name, const std::string& client_name = "");
    // Closes the client: its callback has returned for good once this returns.
    ~MidiCapture();
    MidiCapture(const MidiCapture&) = delete;
    MidiCapture& operator=(const MidiCapture&) = delete;

    std::vector<Message> Take(); // everything received so far, and forgets it
    size_t Count();
    // Waits until at least n messages are in, or the timeout passes; a failure says how
    // many came and the sequence fields seen, so a lost message shows which one it was.
    testing::AssertionResult WaitFor(size_t n, std::chrono::milliseconds timeout);

    // Called for each message as it comes, on JACK's thread, before it is kept: a test acts
    // at that very moment, before the sender's next step.
    void OnMessage(std::function<void(const std::vector<unsigned char>&)> hook);

private:
    // JACK's process thread; touches the port and, under mutex_, messages_.
    static int Process(jack_nframes_t frames, void* capture);

    // Made before the client, whose thread uses them from its activation on.
    std::mutex mutex_;
    std::vector<Message> messages_;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::function<void(const std::vector<unsigned char>&)> hook_;
};
