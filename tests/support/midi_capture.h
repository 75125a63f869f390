#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;

// A virtual MIDI input port in this process that keeps every message it receives.
class MidiCapture
{
public:
    struct Message
    {
        std::vector<unsigned char> bytes;
        std::chrono::steady_clock::time_point at;
    };

    // Opens the port on the JACK back end, as "client_name:port_name" (the client is named
    // like the port when client_name is empty). Throws RtMidiError.
    explicit MidiCapture(const std::string& port_name, const std::string& client_name = "");
    ~MidiCapture();

    std::vector<Message> Take(); // everything received so far, and forgets it
    size_t Count();
    // Waits until at least n messages are in, or the timeout passes; a failure says how
    // many came and the sequence fields seen, so a lost message shows which one it was.
    testing::AssertionResult WaitFor(size_t n, std::chrono::milliseconds timeout);

    // Called for each message as it comes, on JACK's thread, before it is kept: a test acts
    // at that very moment, before the sender's next step.
    void OnMessage(std::function<void(const std::vector<unsigned char>&)> hook);

    // For the library's callback.
    void Receive(std::vector<unsigned char>* bytes);

private:
    RtMidiIn* in_;
    std::mutex mutex_;
    std::vector<Message> messages_;
    std::function<void(const std::vector<unsigned char>&)> hook_;
};
