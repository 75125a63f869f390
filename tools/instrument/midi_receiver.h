#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RtMidiIn;

struct ReceivedMessage
{
    std::vector<unsigned char> bytes;
    std::chrono::steady_clock::time_point arrival;
};

// A virtual MIDI input port whose messages are stamped on arrival and queued for
// the main thread; the MIDI library calls back on its own thread.
class MidiReceiver
{
public:
    MidiReceiver();
    ~MidiReceiver();

    // Opens an input port called `name`, under a client of the same name, on the first
    // compiled back end that can. On failure returns false and says why in `error`.
    // Does not throw.
    bool Open(const std::string& name, std::string* api_name, std::string* error)
    {
        return Open(name, name, api_name, error);
    }
    // The same under a client named `client`.
    bool Open(const std::string& client, const std::string& name, std::string* api_name, std::string* error);

    // Waits for the next message until `deadline`; false if none came. Does not throw.
    bool Pop(ReceivedMessage* out, std::chrono::steady_clock::time_point deadline);

    // Closes the port and lets the back end's thread finish before the object goes.
    void Close();

private:
    static void OnMessage(double delta, std::vector<unsigned char>* message, void* self);

    std::unique_ptr<RtMidiIn> in_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<ReceivedMessage> queue_;
};
