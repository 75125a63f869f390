#include "tools/instrument/played_log.h"

#include <sstream>

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool ReadPlayedLog(const std::string& text, int device, std::vector<PlayedMessage>* out, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::istringstream fields(line);
        PlayedMessage m;
        std::string kind, hex;
        if (!(fields >> m.time_us >> m.device >> kind)) {
            *error = "line " + std::to_string(number) + ": not time, device and kind";
            return false;
        }
        fields >> hex;
        if (kind != "long" || m.device != device)
            continue;
        if (hex.empty() || hex.size() % 2 != 0) {
            *error = "line " + std::to_string(number) + ": a long message without whole bytes";
            return false;
        }
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
            if (high < 0 || low < 0) {
                *error = "line " + std::to_string(number) + ": not hexadecimal";
                return false;
            }
            m.bytes.push_back(static_cast<unsigned char>(high * 16 + low));
        }
        out->push_back(std::move(m));
    }
    return true;
}
