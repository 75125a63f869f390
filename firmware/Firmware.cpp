#include "firmware/Firmware.h"

#include <charconv>
#include <cstring>
#include <iostream>

Firmware::Firmware()
    : is_hex(false), loaded(false), buffer_index(0), start_address(0), length(0), highest_address(0),
      lowest_address(0xFFFF), position(0), buffer_count(0), checksum(0), hdr_byte_1(0), hdr_byte_2(0),
      error_code(LOAD_OK)
{
    // Cheap once, and get_bytes on a hand-set range never hands out stale memory.
    std::memset(image, 0, sizeof image);
}

void Firmware::Restart()
{
    start_address = FIRMWARE_START;
    position = 0;
}

int Firmware::get_bytes(unsigned char* dest, int max)
{
    const int n = bytes_at(position, dest, max);
    position += n;
    return n;
}

int Firmware::bytes_at(int32_t offset, unsigned char* dest, int max) const
{
    if (offset < 0 || offset >= length || max <= 0)
        return 0;
    int n = max;
    if (length - offset < n)
        n = length - offset;
    const int32_t from = start_address + offset;
    // Never read outside the image, whatever the fields were set to.
    if (from < 0 || from >= FIRMWARE_BUFFER_SIZE)
        return 0;
    if (n > FIRMWARE_BUFFER_SIZE - from)
        n = FIRMWARE_BUFFER_SIZE - from;
    std::memcpy(dest, image + from, n);
    return n;
}

bool Firmware::Derive(int lines_read, int bytes_written)
{
    // Callers only get here with highest_address inside 0x1000..0xFCFD.
    start_address = FIRMWARE_START;
    length = highest_address - start_address + 1;
    position = 0;
    // The header carries the file's own bytes, so read them before the length replaces 0x1004/5.
    hdr_byte_1 = image[0x1002];
    hdr_byte_2 = image[0x1003];
    image[0x1004] = (length >> 8) & 0xFF;
    image[0x1005] = length & 0xFF;

    checksum = 0;
    for (int32_t a = start_address; a < start_address + length; ++a)
        checksum += image[a];
    checksum = ~checksum;

    // Few lines a load: plain strings are fine here.
    Print(("Read  " + std::to_string(lines_read) + " lines.").c_str());
    Print(("Wrote  " + std::to_string(bytes_written) + " bytes.").c_str());
    Print(("Loaded " + std::to_string(length) + " bytes.").c_str());
    Print(("Checksum " + std::to_string(checksum & 0xFFFF) + " bytes.").c_str());

    loaded = true;
    return true;
}

void Firmware::Print(const char* text, int64_t number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    console += text;
    PrintText(digits, size_t(end - digits));
}

void Firmware::PrintRefusal(const std::string& text)
{
    PrintText(text.data(), text.size());
    if (!refusal.empty())
        refusal += '\n';
    refusal += text;
}

void Firmware::PrintText(const char* text, size_t size)
{
    console.append(text, size);
    console += '\n';
}

void Firmware::Warn(LoadWarning warning)
{
    Print(("Warning: " + warning.text).c_str());
    warnings.push_back(std::move(warning));
}

void Firmware::FinishConsole(bool ok)
{
    if (!ok) {
        // What was read before the refusal describes an image that is not there.
        console = refusal.empty() ? std::string() : refusal + "\n";
        warnings.clear();
    }
    if (!console.empty()) {
        std::cout.write(console.data(), std::streamsize(console.size()));
        std::cout.flush();
    }
    console.clear();
    // A huge file's console is not kept for the next load.
    if (console.capacity() > 65536)
        std::string().swap(console);
}
