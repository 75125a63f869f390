#include "firmware/hex_loader.h"

#include "firmware/hexdigits.h"

#include <cstring>

bool HexLoader::LoadBinaryData(const unsigned char* data, size_t size)
{
    // Byte k goes to address k; anything past the image is cut off, and such a file
    // reaches far beyond the window anyway.
    const size_t total = size < image.size() ? size : image.size();
    if (total == 0)
        return false;
    std::memcpy(image.data(), data, total);
    length = int32_t(total);
    start_address = 0;
    Print(("Loaded " + std::to_string(length) + " bytes.").c_str());
    return true;
}

bool HexLoader::BinarySendRange()
{
    const int32_t last = length - 1;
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
    return true;
}

int HexLoader::HexRecordInBinary() const
{
    int line = 1;
    int32_t at = 0;
    while (at < length) {
        if (image[at] == ':' && at + 9 <= length) {
            bool digits = true;
            for (int i = 1; i < 9 && digits; ++i)
                digits = ishexdigit(image[at + i]);
            if (digits)
                return line;
        }
        const void* lf = std::memchr(image.data() + at, '\n', size_t(length - at));
        if (!lf)
            break;
        at = int32_t(static_cast<const unsigned char*>(lf) - image.data()) + 1;
        ++line;
    }
    return 0;
}
