#pragma once

#include <string>
#include <vector>

// Which output port a name the user gave (tarvin-send's --port) or the window chose before a
// rescan stands for, among the ports listed now. One rule for both: the exact name first,
// else an index as `tarvin-send list` prints it, else a case-insensitive part of exactly one
// name.

enum class PortRefusal
{
    none,       // `index` is the port
    no_ports,   // nothing is listed
    none_match, // no name has it as a part
    several,    // it is a part of more than one name: `candidates`
};

struct PortMatch
{
    int index = -1; // the port's place in the list; -1 when refused
    PortRefusal refusal = PortRefusal::none;
    std::vector<int> candidates; // several: the places of the names that have it as a part
};

// Nothing here throws (apart from std::bad_alloc).
PortMatch MatchPort(const std::vector<std::string>& names, const std::string& wanted);
