#pragma once

#include "firmware/Firmware.h"

// The status-line text for a load's error_code, or nullptr where there is none (LOAD_OK).
const char* LoadErrorText(LoadError error_code);
