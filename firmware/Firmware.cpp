/*
 * Reads image bytes by offset or by address, and stays within both the declared length and the
 * bytes really held, whichever is shorter.
 */
#include "firmware/Firmware.h"

#include <algorithm>
#include <cstring>

int Firmware::bytes_at(int32_t offset, unsigned char* dest, int max) const
{
    const int64_t available = std::min<int64_t>(length, int64_t(bytes.size()));
    if (offset < 0 || offset >= available || max <= 0)
        return 0;
    const int n = int(std::min<int64_t>(max, available - offset));
    std::memcpy(dest, bytes.data() + offset, size_t(n));
    return n;
}

unsigned char Firmware::at(int32_t address) const
{
    // With start_address 0x100, address 0x102 reads bytes[2]; an address outside the image gives
    // 0.
    const int64_t offset = int64_t(address) - start_address;
    if (offset < 0 || offset >= length || offset >= int64_t(bytes.size()))
        return 0;
    return bytes[size_t(offset)];
}
