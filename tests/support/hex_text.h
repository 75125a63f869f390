#pragma once

#include <string>
#include <vector>

// The text of an Intel HEX file that stores `bytes` from `address` on in 16-byte data
// records, ends with the end-of-file record, and begins with `signature_line` when one
// is given. For making test inputs; the loader's own tests write their records by hand.
std::string HexFileText(const std::string& signature_line, const std::vector<unsigned char>& bytes,
                        int address = 0x1000);
