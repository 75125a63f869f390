#pragma once

#include <chrono>
#include <deque>
#include <vector>

// How the emulated interface treats what it is sent, as the bad USB-to-5-pin interfaces do:
// each fault off unless set. No MIDI here: the tool feeds it, and sends what it gives back
// when it is due.
struct InterfaceFaults
{
    int cut_after = 0;         // drop the rest of a message past this many bytes
    long bytes_per_second = 0; // the output's rate, as a 5-pin cable's (3,125)
    long buffer_bytes = 1024;  // with a rate: what waits for the wire at most; a message that
                               // does not fit is dropped whole
    int corrupt_every = 0;     // change one data byte in this many
};

class InterfaceModel
{
public:
    using Clock = std::chrono::steady_clock;
    struct Out
    {
        Clock::time_point due; // when its last byte has left
        std::vector<unsigned char> bytes;
    };

    explicit InterfaceModel(const InterfaceFaults& faults) : faults_(faults) {}

    // A message that came in at `now`; its fate goes into the queue, or nowhere.
    void Take(std::vector<unsigned char> message, Clock::time_point now);
    // What is due by `now`, in order.
    std::vector<Out> Due(Clock::time_point now);
    // When the next is due; Clock::time_point::max() when nothing waits.
    Clock::time_point NextDue() const;

private:
    InterfaceFaults faults_;
    long data_bytes_ = 0; // seen so far, for corrupt_every
    Clock::time_point wire_free_{};
    std::deque<Out> queue_;
};
