#pragma once

#include <chrono>
#include <string>
#include <vector>

// The emulated bootloader's side of a firmware transfer: it decodes the System
// Exclusive messages as they arrive and judges each transfer. Written apart from
// the updater's encoder on purpose, so that a fault on one side shows on the other.

// The judgement of one transfer (or of a stray message outside any transfer).
struct TransferVerdict
{
    bool pass = false;
    std::string line;                 // "PASS: ..." or "FAIL: ..."
    std::vector<unsigned char> image; // the data bytes received, in order
    int data_messages = 0;
    unsigned checksum = 0;       // the trailer's value; valid only on a pass
    std::vector<double> gaps_ms; // arrival gaps from the header through the last data message
    double span_ms = 0;          // header to trailer; valid only on a pass
};

// What one call did: informative lines, and the transfers it ended.
struct FeedResult
{
    std::vector<std::string> notes;
    std::vector<TransferVerdict> verdicts;
};

class SysexVerifier
{
public:
    using Clock = std::chrono::steady_clock;

    // Takes one whole MIDI message as received. A failing message ends its transfer
    // at once; the rest of that transfer is then ignored up to the next header.
    // A header in the middle of a transfer ends the earlier one as incomplete.
    // Does not throw (apart from std::bad_alloc).
    FeedResult Feed(const std::vector<unsigned char>& message, Clock::time_point arrival);

    // Ends a transfer left without its trailer (silence, or end of input); no
    // verdict when none is in progress. Does not throw (apart from std::bad_alloc).
    FeedResult Finish();

    bool InTransfer() const { return state_ == State::kTransfer; }

    // A data message or trailer that comes sooner than `ms` after the message before fails
    // its transfer: a bootloader still writing its flash misses it. 0: any gap will do.
    void SetMinimumGap(double ms) { minimum_gap_ms_ = ms; }

private:
    enum class State
    {
        kIdle,
        kTransfer,
        kDiscarding
    };

    TransferVerdict Fail(const std::string& reason);
    TransferVerdict Incomplete();
    TransferVerdict Judge(unsigned trailer_checksum);

    State state_ = State::kIdle;
    int messages_ = 0; // messages of the current transfer, the header included
    unsigned header_byte_1_ = 0;
    unsigned header_byte_2_ = 0;
    unsigned length_ = 0;
    std::vector<unsigned char> image_;
    int data_messages_ = 0;
    Clock::time_point header_arrival_;
    Clock::time_point last_arrival_;
    std::vector<double> gaps_ms_;
    double minimum_gap_ms_ = 0;
};
