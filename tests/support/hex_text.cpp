#include "tests/support/hex_text.h"

#include <algorithm>
#include <cstdio>

static std::string Record(int count, int address, int type, const unsigned char* data)
{
    char digits[3];
    std::string line = ":";
    unsigned sum = 0;
    auto put = [&](int byte) {
        std::snprintf(digits, sizeof digits, "%02X", byte & 0xFF);
        line += digits;
        sum += unsigned(byte & 0xFF);
    };
    put(count);
    put(address >> 8);
    put(address);
    put(type);
    for (int i = 0; i < count; ++i)
        put(data[i]);
    put(int(0x100 - (sum & 0xFF)));
    return line + "\n";
}

std::string HexFileText(const std::string& signature_line, const std::vector<unsigned char>& bytes,
                        int address)
{
    std::string text = signature_line.empty() ? "" : signature_line + "\n";
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const int count = int(std::min<size_t>(16, bytes.size() - at));
        text += Record(count, address + int(at), 0, bytes.data() + at);
    }
    return text + ":00000001FF\n";
}
