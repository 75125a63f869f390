#pragma once

#include <vector>

// Where a transfer's messages go: all the engine needs of a MIDI output, so that it can
// send to a real port or to a recording in memory alike.
class TransferOutput
{
public:
    virtual ~TransferOutput() = default;

    // Hands over one whole message; the bytes are copied before it returns.
    // Throws RtMidiError when the message cannot reach its destination.
    virtual void Send(const std::vector<unsigned char>& message) = 0;

    // Closes the port; closing a closed port does nothing.
    // Throws RtMidiError when the back end reports a failure.
    virtual void Close() = 0;

    // Of the messages Send took since the port opened, how many are known never to have
    // reached the MIDI service: it died or stopped before taking them. Asked when a
    // transfer fails or is cancelled, so that its report counts only what went out.
    virtual int NotTaken() const { return 0; }
};
