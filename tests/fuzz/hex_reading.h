#pragma once

// A second, plain reading of a firmware file's bytes, written apart from the loader,
// for the fuzz target to hold the loader's outcome against.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a load of the file must come to.
struct Outcome
{
    int code = 0; // the refusal's code (LOAD_*); 0 when it loads
    bool hex = false;
    std::string description;
    std::vector<unsigned char> image; // when it loads
    int32_t highest = -1;
    // When it loads as Intel HEX: whether a record changes a byte an earlier one stored;
    // whether the end-of-file record carries data; the sound data records with data after
    // it and their bytes; whether anything else but padding follows it.
    bool overwritten = false;
    bool end_with_data = false;
    int records_after_end = 0;
    int64_t bytes_after_end = 0;
    bool after_end = false;
};

void Expect(const uint8_t* data, size_t size, Outcome& out);
