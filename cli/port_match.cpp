/*
 * Turns the text a user gives for a port into a place in a list of names, by three tries that go
 * from strict to loose. A try that settles on one port returns at once; when none does, the index
 * stays -1 and the error lists the ports to choose from.
 */
#include "cli/port_match.h"

#include <algorithm>
#include <cctype>

static std::string Lower(std::string text)
{
    // Taking each char as unsigned matters: std::tolower is undefined for negative values other
    // than EOF, which bytes above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

static bool IsIndex(const std::string& text)
{
    // Six digits at most, so std::stoul cannot overflow and throw on a long run of digits.
    return !text.empty() && text.size() <= 6 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

static std::string Quoted(const std::vector<std::string>& names, const std::vector<int>& which)
{
    std::string text;
    for (int i : which)
        text += (text.empty() ? "" : ", ") + std::to_string(i) + " \"" + names[size_t(i)] + "\"";
    return text;
}

PortMatch MatchPort(const std::vector<std::string>& names, const std::string& wanted)
{
    PortMatch match;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted) {
            match.index = int(i);
            return match;
        }
    // A number past the end of the list falls through, so with three ports "12" can still match
    // "Synth 12" by part of its name.
    if (IsIndex(wanted) && std::stoul(wanted) < names.size()) {
        match.index = int(std::stoul(wanted));
        return match;
    }
    std::vector<int> candidates;
    // An empty text would be found in every name, so it gets no candidates.
    if (!wanted.empty())
        for (size_t i = 0; i < names.size(); ++i)
            if (Lower(names[i]).find(Lower(wanted)) != std::string::npos)
                candidates.push_back(int(i));
    if (candidates.size() == 1) {
        match.index = candidates[0];
        return match;
    }
    std::vector<int> all(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        all[i] = int(i);
    if (names.empty())
        match.error = "no MIDI output port matches \"" + wanted + "\": there is no MIDI output port";
    else if (candidates.empty())
        match.error = "no MIDI output port matches \"" + wanted + "\"; the ports are: " + Quoted(names, all);
    else
        match.error = "\"" + wanted + "\" matches several MIDI output ports: " + Quoted(names, candidates) +
                      "; give more of the name, or the index";
    return match;
}
