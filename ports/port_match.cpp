#include "ports/port_match.h"

#include <algorithm>

#include "text/fold_case.h"
#include "text/terminal_text.h"

static bool IsIndex(const std::string& text)
{
    return !text.empty() && text.size() <= 6 &&
           std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiDigit(c); });
}

// The name without the back end's number: "Tarvin Bootloader 3" is "Tarvin Bootloader".
static std::string WithoutNumber(const std::string& name, PortNumbering numbering)
{
    if (numbering != PortNumbering::space_number)
        return name;
    const size_t space = name.find_last_of(' ');
    if (space == std::string::npos || space == 0 || !IsIndex(name.substr(space + 1)))
        return name;
    return name.substr(0, space);
}

PortMatch MatchPort(const std::vector<std::string>& names, const std::string& wanted, PortNumbering numbering)
{
    PortMatch match;
    // A name as the program printed it, control characters escaped, is that name too.
    for (const bool printed : {false, true})
        for (size_t i = 0; i < names.size(); ++i)
            if ((printed ? TerminalText(names[i]) : names[i]) == wanted) {
                match.index = int(i);
                return match;
            }
    if (numbering != PortNumbering::none && !wanted.empty()) {
        // Two devices of one name cannot be told apart once their numbers moved: neither is
        // taken for the one meant, nor is one found by a part of its name.
        const std::string base = WithoutNumber(wanted, numbering);
        std::vector<int> same;
        for (size_t i = 0; i < names.size(); ++i)
            if (WithoutNumber(names[i], numbering) == base)
                same.push_back(int(i));
        if (same.size() == 1) {
            match.index = same[0];
            return match;
        }
        if (same.size() > 1) {
            match.refusal = PortRefusal::several;
            match.candidates = same;
            return match;
        }
    }
    if (IsIndex(wanted) && std::stoul(wanted) < names.size()) {
        match.index = int(std::stoul(wanted));
        return match;
    }
    std::vector<int> candidates;
    const std::string part = FoldedCase(wanted);
    if (!wanted.empty())
        for (size_t i = 0; i < names.size(); ++i)
            if (FoldedCase(names[i]).find(part) != std::string::npos ||
                FoldedCase(TerminalText(names[i])).find(part) != std::string::npos)
                candidates.push_back(int(i));
    if (candidates.size() == 1) {
        match.index = candidates[0];
        return match;
    }
    match.refusal = names.empty()        ? PortRefusal::no_ports
                    : candidates.empty() ? PortRefusal::none_match
                                         : PortRefusal::several;
    if (match.refusal == PortRefusal::several)
        match.candidates = candidates;
    return match;
}
