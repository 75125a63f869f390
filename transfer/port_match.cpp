#include "transfer/port_match.h"

#include <algorithm>
#include <cctype>

static std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

static bool IsIndex(const std::string& text)
{
    return !text.empty() && text.size() <= 6 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

PortMatch MatchPort(const std::vector<std::string>& names, const std::string& wanted)
{
    PortMatch match;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted) {
            match.index = int(i);
            return match;
        }
    if (IsIndex(wanted) && std::stoul(wanted) < names.size()) {
        match.index = int(std::stoul(wanted));
        return match;
    }
    std::vector<int> candidates;
    if (!wanted.empty())
        for (size_t i = 0; i < names.size(); ++i)
            if (Lower(names[i]).find(Lower(wanted)) != std::string::npos)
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
