#pragma once

#include <string>
#include <vector>

#include "transfer/settings_choices.h"

// What the command line asked for.
struct Options
{
    std::string
        command; // "list", "check", "export", "send", "check-interface", "help", "version" or "choices"
    // --choices: the setting whose values the shell completions offer ("packet", "interval",
    // "format").
    std::string choices;
    std::string file;
    std::string output;             // export's -o
    std::string format;             // export's --format: "syx" or "mid"; empty: as OUT's name asks
    std::vector<std::string> ports; // send's --port, in order; check-interface's one; none:
                                    // send takes the port the window would take
    int wait_seconds = -1;          // send's --wait; -1: the ports must be there already
    std::string input;              // check-interface's --input; empty: the one that goes with --port
    int packet_size = kDefaultPacketSize;
    int interval_ms = kDefaultIntervalMs;
    // Given on the command line, not the defaults: check-interface checks only those.
    bool packet_given = false;
    bool interval_given = false;
    // The MIDI libraries' own messages go to standard error.
    bool verbose = false;
    // Standard output carries JSON lines alone; the human text goes to standard error.
    bool json = false;
    // send: a file that may be incomplete or malformed goes out all the same.
    bool send_anyway = false;
    // For tests only: a shorter completion pause than the bootloader needs.
    int completion_pause_seconds = -1; // -1: the shipped pause
};

// Throws CommandError (EXIT_USAGE) for anything it does not understand.
Options ParseOptions(int argc, char** argv);

// Whether --json is among the options, for the errors that come before or instead of
// the rest of the command line making sense.
bool JsonAsked(int argc, char** argv);
