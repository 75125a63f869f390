#pragma once

#include "text/translation.h"
#include <stdexcept>
#include <string>

// What went wrong, as far as a front end may want to tell them apart; the text says it
// to the user.
enum class TransferErrorKind
{
    Service,       // no MIDI service, or it stopped
    NotResponding, // the MIDI service has stopped answering (a JACK server under SIGSTOP)
    Port,          // the port is not there, went away or was disconnected
    OtherSender,   // another program sends to the destination or holds the port
    Refused,       // the destination cannot carry the transfer
    Library,       // the MIDI library reported a failure, in its own words
};

// Every failure of a transfer's output, in the user's words (what()). The MIDI library's
// own errors are turned into it where they are heard; nothing past the output sees them.
class TransferError : public std::runtime_error
{
public:
    TransferError(TransferErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    TransferErrorKind kind() const { return kind_; }

private:
    TransferErrorKind kind_;
};

// The port a transfer sends to is no longer among the service's ports.
inline std::string PortGoneText(const std::string& port)
{
    return FormatText(Tr(N_("The MIDI port \"%s\" has disappeared.")), {port});
}

// The port is there, but our output no longer feeds it.
inline std::string PortNotConnectedText(const std::string& port)
{
    return FormatText(Tr(N_("The MIDI port \"%s\" is no longer connected.")), {port});
}
