#include "firmware/hex_loader.h"

#include "firmware/hexdigits.h"

#include <cstring>

// The raw image is read where it lies, in the first slice: only its send range is copied.

bool HexLoader::LoadBinaryData(size_t size)
{
    // Byte k goes to address k; anything past the first slice is cut off, and such a file
    // reaches far beyond the window anyway.
    const size_t total = size < size_t(FIRMWARE_BUFFER_SIZE) ? size : size_t(FIRMWARE_BUFFER_SIZE);
    if (total == 0)
        return false;
    binary_size = int32_t(total);
    Print("Loaded ", binary_size, " bytes.");
    return true;
}

bool HexLoader::BinarySendRange(const unsigned char* data)
{
    const int32_t last = binary_size - 1;
    if (last > FIRMWARE_LAST) {
        PrintRefusal("Address out of range > 0xFCFD");
        PrintRefusal("Binary file reaches address " + std::to_string(last));
        result.refusal.code = LoadError::LOAD_HIGH_ADDRESS;
        return false;
    }
    if (last < FIRMWARE_START) {
        PrintRefusal("No firmware data in file");
        PrintRefusal("Binary file ends below address " + std::to_string(FIRMWARE_START));
        result.refusal.code = LoadError::LOAD_NO_DATA;
        return false;
    }
    result.highest_address = last;
    window.assign(data + FIRMWARE_START, data + binary_size);
    return true;
}

int HexLoader::HexRecordInBinary(const unsigned char* data) const
{
    int line = 1;
    int32_t at = 0;
    while (at < binary_size) {
        if (data[at] == ':' && at + 9 <= binary_size) {
            bool digits = true;
            for (int i = 1; i < 9 && digits; ++i)
                digits = ishexdigit(data[at + i]);
            if (digits)
                return line;
        }
        const void* lf = std::memchr(data + at, '\n', size_t(binary_size - at));
        if (!lf)
            break;
        at = int32_t(static_cast<const unsigned char*>(lf) - data) + 1;
        ++line;
    }
    return 0;
}
