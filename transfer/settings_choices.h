#pragma once

#include <string>

#include "text/translation.h"

// The transfer settings a user may choose, with the words each is offered in: the window's
// Timing menu, tarvin-send's options and the notes that name another choice all read them
// here. The defaults are what every start begins with.

struct SettingChoice
{
    int value;
    const char* menu_label; // the Timing menu's item
};

inline constexpr SettingChoice kPacketSizeChoices[] = {
    {64, N_("  64 bytes  (Quarter)")},
    {128, N_("128 bytes  (Half)")},
    {256, N_("256 bytes  (Normal)")},
};

inline constexpr SettingChoice kIntervalChoices[] = {
    {150, N_("150 ms  (Fast)")},
    {250, N_("250 ms  (Normal)")},
    {500, N_("500 ms  (Slow)")},
};

inline constexpr int kChoiceCount = 3;
static_assert(sizeof kPacketSizeChoices / sizeof kPacketSizeChoices[0] == kChoiceCount);
static_assert(sizeof kIntervalChoices / sizeof kIntervalChoices[0] == kChoiceCount);

inline constexpr int kDefaultPacketSize = 256;
inline constexpr int kDefaultIntervalMs = 250;

// The place of `value` among `choices`; -1 when it is not one of them.
int ChoiceIndex(const SettingChoice (&choices)[kChoiceCount], int value);

// The values in order, joined: "64|128|256" with "|", "150, 250, 500" with ", ".
// `last` joins the last two when given: "150, 250 or 500".
std::string ChoiceValues(const SettingChoice (&choices)[kChoiceCount], const std::string& separator,
                         const std::string& last = "");
