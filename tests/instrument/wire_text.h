#pragma once

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// Bytes written out as hex text, "F0 04 05 ...".
inline std::vector<unsigned char> Bytes(const std::string& hex_text)
{
    std::vector<unsigned char> bytes;
    std::istringstream in(hex_text);
    for (std::string pair; in >> pair;)
        bytes.push_back(static_cast<unsigned char>(std::strtoul(pair.c_str(), nullptr, 16)));
    return bytes;
}

// A message whose body is given as the ASCII characters that go on the wire.
inline std::vector<unsigned char> Message(unsigned char command, const std::string& body)
{
    // Made at its full size: GCC 12 under ThreadSanitizer takes an insert after the first
    // four bytes for a copy past them (-Warray-bounds).
    std::vector<unsigned char> m(body.size() + 5);
    m[0] = 0xF0;
    m[1] = 0x04;
    m[2] = 0x05;
    m[3] = command;
    std::copy(body.begin(), body.end(), m.begin() + 4);
    m.back() = 0xF7;
    return m;
}

// The three messages that carry the eight-byte image 01 02 03 04 00 08 07 08
// (header bytes 0x03 0x04, checksum 0xFFDE).
inline const std::vector<unsigned char> kExampleHeader =
    Bytes("F0 04 05 01 30 30 30 36 30 34 30 35 30 33 30 34 30 30 30 38 F7");
inline const std::vector<unsigned char> kExampleData =
    Bytes("F0 04 05 02 30 31 30 38 30 31 30 32 30 33 30 34 30 30 30 38 30 37 30 38 F7");
inline const std::vector<unsigned char> kExampleTrailer = Bytes("F0 04 05 03 30 32 30 32 46 46 44 45 F7");
inline const std::vector<unsigned char> kExampleImage = {0x01, 0x02, 0x03, 0x04, 0x00, 0x08, 0x07, 0x08};
