#pragma once

#include <stdexcept>
#include <string>

#include "transfer/delivery.h"

// What tarvin-send's exit status tells a script.
enum ExitStatus
{
    EXIT_DELIVERED = 0,
    EXIT_USAGE = 1,
    EXIT_FILE_REFUSED = 2,
    EXIT_PORT = 3,            // port not found or not openable
    EXIT_SENDING = 4,         // failure while sending
    EXIT_FELL_BEHIND = 5,     // delivered, but the MIDI service fell behind near a message
    EXIT_NOT_RESPONDING = 6,  // the MIDI service did not answer before anything was sent
    EXIT_DOUBTFUL_FILE = 7,   // the file may be incomplete or malformed; nothing sent
    EXIT_OUTPUT = 8,          // standard output could not be written: what was said there is lost
    EXIT_UNCONFIRMED = 9,     // all was handed over, but the MIDI service stopped answering at the
                              // close: whether the trailer left is not known
    EXIT_NONE_INTACT = 10,    // check-interface: no setting came back intact
    EXIT_NO_PORT_CHOSEN = 11, // send without --port: no port the window would take either
    EXIT_WAIT_ENDED = 12,     // --wait: the port did not appear in time
    EXIT_CANCELLED = 130,
};

// What a transfer's end tells a script.
inline ExitStatus ExitStatusOf(Delivery delivery)
{
    switch (delivery) {
    case Delivery::DELIVERED:
        return EXIT_DELIVERED;
    case Delivery::FELL_BEHIND:
        return EXIT_FELL_BEHIND;
    case Delivery::CANCELLED:
        return EXIT_CANCELLED;
    case Delivery::UNCONFIRMED:
        return EXIT_UNCONFIRMED;
    default:
        return EXIT_SENDING;
    }
}

// Ends a command: its text goes to standard error, its status is the program's.
struct CommandError : std::runtime_error
{
    CommandError(int status, const std::string& text) : std::runtime_error(text), status(status) {}
    int status;
    std::string system_reason; // the system's words in the text, which the JSON error also gives apart
};
