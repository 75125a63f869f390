#include "transfer/settings_choices.h"

int ChoiceIndex(const SettingChoice (&choices)[kChoiceCount], int value)
{
    for (int i = 0; i < kChoiceCount; ++i)
        if (choices[i].value == value)
            return i;
    return -1;
}

std::string ChoiceValues(const SettingChoice (&choices)[kChoiceCount], const std::string& separator,
                         const std::string& last)
{
    std::string text;
    for (int i = 0; i < kChoiceCount; ++i) {
        if (i > 0)
            text += i + 1 == kChoiceCount && !last.empty() ? last : separator;
        text += std::to_string(choices[i].value);
    }
    return text;
}
