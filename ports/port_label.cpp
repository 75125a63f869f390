#include "ports/port_label.h"

#include <vector>

static const char kEllipsis[] = "\xE2\x80\xA6"; // U+2026

// Where each character starts; a byte that is no UTF-8 lead counts as one of its own.
static std::vector<std::size_t> CharacterStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 || starts.empty())
            starts.push_back(i);
    return starts;
}

// JACK names a port "client:port", and a client that makes one port often gives it its own
// name. A client name holds no colon; a port's own name may.
static std::string FoldSameParts(const std::string& name)
{
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos || colon == 0)
        return name;
    const std::string client = name.substr(0, colon);
    const std::string port = name.substr(colon + 1);
    return client == port ? client : name;
}

std::string ReadablePortName(const std::string& name, std::size_t max_chars)
{
    if (max_chars < 3)
        max_chars = 3;
    const std::string folded = FoldSameParts(name);
    const std::vector<std::size_t> starts = CharacterStarts(folded);
    if (starts.size() <= max_chars)
        return folded;
    // The start names the device, so it keeps the larger half.
    const std::size_t kept = max_chars - 1;
    const std::size_t head = (kept + 1) / 2;
    const std::size_t tail = kept - head;
    return folded.substr(0, starts[head]) + kEllipsis + folded.substr(starts[starts.size() - tail]);
}

std::vector<std::string> DistinctPortNames(const std::vector<std::string>& names, std::size_t max_chars)
{
    std::vector<std::string> shown;
    for (const std::string& name : names)
        shown.push_back(ReadablePortName(name, max_chars));
    std::vector<bool> full(names.size(), false);
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (shown[i] == shown[j])
                full[i] = full[j] = true;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (full[i])
            shown[i] = names[i];
    return shown;
}
