#pragma once

#include <string>
#include <vector>

// Which output port a --port value names, among the ports `list` shows.
struct PortMatch
{
    int index = -1;    // the port's place in the list; -1 when none or several match
    std::string error; // why there is no match, naming the candidates
};

// The exact name first, else an index as `list` prints it, else a case-insensitive part of
// exactly one name. Nothing here throws (apart from std::bad_alloc).
PortMatch MatchPort(const std::vector<std::string>& names, const std::string& wanted);
