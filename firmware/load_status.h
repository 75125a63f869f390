#pragma once

#include <string>

#include "firmware/Firmware.h"

struct LoadRefusal;

// The status-line text for a load's error_code, or nullptr where there is none (LOAD_OK).
const char* LoadErrorText(LoadError error_code);

// `text` with the system's reason for the refusal after it, where it gave one:
// "Error: Can't open file. No such file or directory"; after a text that ends in no full
// stop, behind a colon ("Can't read from file: Input/output error"). The reason is
// already in the user's language: a front end translates `text` first.
std::string WithSystemReason(const std::string& text, const LoadRefusal& refusal);

// Why a file gives no image, in one line, before the system's reason: the loader's first
// line of reason where it said one, else the status text of the refusal's code.
std::string RefusalHeadline(const LoadRefusal& refusal);
