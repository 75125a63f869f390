#pragma once

#include <string>
#include <vector>

// Which output port a name the user gave (tarvin-send's --port) or the window chose before a
// rescan stands for, among the ports listed now. One rule for both: the exact name first (a
// port named "1" is that port, not index 1), or the name as a terminal shows it
// (TerminalText), else an index as `tarvin-send list` prints it, else a part of exactly one
// name as it is or as shown, in any case of its ASCII letters (FoldedCase, in every locale). Where the back
// end numbers the names it lists, a name whose number moved (another device came or went) is found again by
// the name without its number, where that is unique, right after the exact name.

enum class PortRefusal
{
    none,       // `index` is the port
    no_ports,   // nothing is listed
    none_match, // no name has it as a part
    several,    // it is a part of more than one name, or, numbered, more than one name
                // without its number is it without its number: `candidates`
};

// How the MIDI back end tells ports of one name apart in the names it lists.
enum class PortNumbering
{
    none,         // the ports' own names
    space_number, // the name, a space and the port's place in the system's list (Windows
                  // multimedia): the number changes as devices are plugged in and out
};

struct PortMatch
{
    int index = -1; // the port's place in the list; -1 when refused
    PortRefusal refusal = PortRefusal::none;
    std::vector<int> candidates; // several: the places of the names that have it as a part
};

// Nothing here throws (apart from std::bad_alloc).
PortMatch MatchPort(const std::vector<std::string>& names, const std::string& wanted,
                    PortNumbering numbering);
