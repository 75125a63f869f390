#include "firmware/Firmware.h"

#include "firmware/hexdigits.h"

#include <iostream>

#include <wx/log.h>

bool Firmware::LoadBinaryFile(const char* path)
{
    wxLogNull quiet;
    if (!OpenFile(path))
        return false;

    // File byte k goes to address k; anything past the image is cut off, and
    // such a file reaches far beyond the window anyway.
    size_t total = 0;
    bool failed = false;
    while (total < sizeof image) {
        const ssize_t n = file.Read(image + total, sizeof image - total);
        if (n == wxInvalidOffset || n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        total += size_t(n);
    }
    file.Close();
    if (failed || total == 0)
        return false;

    length = int32_t(total);
    start_address = 0;
    std::cout << "Loaded " << length << " bytes." << std::endl;
    return true;
}

bool Firmware::BinarySendRange()
{
    const int32_t last = length - 1;
    if (last > FIRMWARE_LAST) {
        refusal = "Address out of range > 0xFCFE\nBinary file reaches address " + std::to_string(last);
        std::cout << refusal << std::endl;
        error_code = LOAD_HIGH_ADDRESS;
        return false;
    }
    if (last < FIRMWARE_START) {
        refusal = "No firmware data in file\nBinary file ends below address " + std::to_string(FIRMWARE_START);
        std::cout << refusal << std::endl;
        error_code = LOAD_NO_DATA;
        return false;
    }
    highest_address = last;
    return true;
}

int Firmware::HexRecordInBinary() const
{
    int line = 1;
    for (int32_t at = 0; at < length; ++at) {
        const bool line_start = at == 0 || image[at - 1] == '\n';
        if (line_start && image[at] == ':' && at + 9 <= length) {
            bool digits = true;
            for (int i = 1; i < 9 && digits; ++i)
                digits = ishexdigit(image[at + i]);
            if (digits)
                return line;
        }
        if (image[at] == '\n')
            ++line;
    }
    return 0;
}
