#include "firmware/load_status.h"
#include "text/translation.h"

#include "firmware/Firmware.h"
#include "firmware/load_result.h"

const char* LoadErrorText(LoadError error_code)
{
    switch (error_code) {
    case LoadError::LOAD_CANT_OPEN:
        return N_("Error: Can't open file.");
    case LoadError::LOAD_LOW_ADDRESS:
        return N_("Error: File contains low-address data.");
    case LoadError::LOAD_HIGH_ADDRESS:
        return N_("Error: File contains high-address data.");
    case LoadError::LOAD_BAD_RECORD:
        return N_("Error: File contains a bad record.");
    case LoadError::LOAD_NO_DATA:
        return N_("Error: File contains no firmware data.");
    case LoadError::LOAD_NOT_HEX:
        return N_("Error: File is not an Intel HEX file.");
    default:
        return nullptr;
    }
}

std::string WithSystemReason(const std::string& text, const LoadRefusal& refusal)
{
    if (refusal.system_reason.empty())
        return text;
    if (text.empty())
        return refusal.system_reason;
    return text + (text.back() == '.' ? " " : ": ") + refusal.system_reason;
}

std::string RefusalHeadline(const LoadRefusal& refusal)
{
    if (!refusal.reason.empty())
        return refusal.reason.substr(0, refusal.reason.find('\n'));
    const char* text = LoadErrorText(refusal.code);
    return text ? text : "";
}
