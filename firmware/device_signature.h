#pragma once

// Writes the 16-character device signature that may open a firmware file, and a NUL.
// buffer must hold at least 17 bytes.
void setDeviceString(char* buffer);
