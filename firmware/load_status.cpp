#include "firmware/load_status.h"

#include "firmware/Firmware.h"

const char* LoadErrorText(int error_code)
{
    switch (error_code) {
    case LOAD_CANT_OPEN:
        return "Error: Can't open file.";
    case LOAD_LOW_ADDRESS:
        return "Error: File contains low-address data.";
    case LOAD_HIGH_ADDRESS:
        return "Error: File contains high-address data.";
    case LOAD_BAD_RECORD:
        return "Error: File contains a bad record.";
    case LOAD_NO_DATA:
        return "Error: File contains no firmware data.";
    case LOAD_NOT_HEX:
        return "Error: File is not an Intel HEX file.";
    default:
        return nullptr;
    }
}
