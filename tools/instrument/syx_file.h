#pragma once

#include <string>
#include <vector>

// The messages of a .syx file: each from an 0xF0 up to and including the next 0xF7. A
// message cut short by the next 0xF0 or the file's end, and bytes between messages, are
// kept as they are, so that the verifier says what is wrong with them.
// Does not throw (apart from std::bad_alloc).
std::vector<std::vector<unsigned char>> SplitSysex(const std::vector<unsigned char>& bytes);
