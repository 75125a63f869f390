#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Outcomes of a load: the code of a refusal (LoadRefusal::code).
enum class LoadError
{
    LOAD_OK = 0,
    LOAD_CANT_OPEN = 1,    // cannot open or read the file; the binary reader failed
    LOAD_LOW_ADDRESS = 2,  // a data byte below 0x1000
    LOAD_HIGH_ADDRESS = 3, // a data byte above the window
    LOAD_BAD_RECORD = 4,   // a malformed record: non-hex digit, short line, checksum, overlong line
    LOAD_NO_DATA = 5,      // nothing to send; an empty or blank-only file
    LOAD_NOT_HEX = 6,      // text that is not Intel HEX, which must never go out as a raw image
};

// Image addresses that have a fixed meaning to the bootloader.
constexpr int32_t FIRMWARE_START = 0x1000;
constexpr int32_t FIRMWARE_LAST = 0xFCFD; // highest address a HEX file may store
constexpr int32_t FIRMWARE_MAX_LENGTH = FIRMWARE_LAST - FIRMWARE_START + 1; // 60,670
constexpr int FIRMWARE_BUFFER_SIZE = 131072;

// One firmware image as it goes to the instrument: a plain value, made by the loader
// (firmware/hex_loader.h) and only read after that, by any number of transfers at once.
// A default one is empty: nothing loaded, nothing to send.
struct Firmware
{
    // The send range, from start_address on, with the length already written over
    // 0x1004/0x1005; what the data messages carry.
    std::vector<unsigned char> bytes;
    int32_t start_address = FIRMWARE_START;
    int32_t length = 0; // bytes in the send range
    // The file's own bytes at 0x1002 and 0x1003, for the header.
    int32_t hdr_byte_1 = 0;
    int32_t hdr_byte_2 = 0;
    uint32_t checksum = 0;   // ones' complement of the sum of the send range; the trailer's
    std::string description; // UTF-8 bytes from the signature line, at most 237

    bool empty() const { return length <= 0 || bytes.empty(); }
    // Copies at most max bytes of the send range from offset on into dest; returns the
    // count, 0 past the end. Never reads outside `bytes`, whatever length says.
    int bytes_at(int32_t offset, unsigned char* dest, int max) const;
    // The byte the instrument gets for `address`; 0 outside the send range.
    unsigned char at(int32_t address) const;
};
