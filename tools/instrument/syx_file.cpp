#include "tools/instrument/syx_file.h"

std::vector<std::vector<unsigned char>> SplitSysex(const std::vector<unsigned char>& bytes)
{
    std::vector<std::vector<unsigned char>> messages;
    std::vector<unsigned char> current;
    for (unsigned char b : bytes) {
        if (b == 0xF0 && !current.empty()) {
            messages.push_back(current);
            current.clear();
        }
        current.push_back(b);
        if (b == 0xF7) {
            messages.push_back(current);
            current.clear();
        }
    }
    if (!current.empty())
        messages.push_back(current);
    return messages;
}
