#pragma once

#include <string>
#include "text/translation.h"
#include <vector>

#include "transfer/transfer_error.h"

// Where a transfer's messages go: all the engine needs of a MIDI output, so that it can
// send to a real port or to a recording in memory alike.
class TransferOutput
{
public:
    virtual ~TransferOutput() = default;

    // Hands over one whole message; the bytes are copied before it returns.
    // Throws TransferError when the message cannot reach its destination.
    virtual void Send(const std::vector<unsigned char>& message) = 0;

    // Whether Send returns before the message has left for the wire, queued (CoreMIDI): a
    // close then may cut off what is still queued, so the engine waits the wire time out.
    virtual bool SendsReturnEarly() const { return false; }

    // Closes the port; closing a closed port does nothing.
    // Throws TransferError when the back end reports a failure.
    virtual void Close() = 0;

    // Of the messages Send took since the port opened, how many are known never to have
    // reached the MIDI service: it died or stopped before taking them. Asked when a
    // transfer fails or is cancelled, so that its report counts only what went out.
    virtual int NotTaken() const { return 0; }
    // Once a completed transfer's completion pause is over, what the output saw of it from
    // the header on: how many times the MIDI service fell behind near one of its messages,
    // so that one may have been lost (0 where that cannot be known).
    // Throws TransferError when what it saw spoils the transfer (another program connected to
    // the destination meanwhile, however briefly).
    virtual int EndWatch() { return 0; }
};

// What the user is told when EndWatch counted `times` (at least 1): the same words in the
// window and on the command line.
inline std::string FellBehindText(int times)
{
    const char* text = times == 1
                           ? N_("The MIDI service fell behind once during the update: a message may have "
                                "been lost. The instrument will refuse a damaged image; if it shows an "
                                "error, send the firmware again.")
                           : N_("The MIDI service fell behind %s times during the update: a message may "
                                "have been lost. The instrument will refuse a damaged image; if it shows "
                                "an error, send the firmware again.");
    return FormatText(Tr(text), {std::to_string(times)});
}
