#pragma once

// The status-line text for a load's error_code, or nullptr where there is none (0, unknown).
const char* LoadErrorText(int error_code);
