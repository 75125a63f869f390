#include "firmware/device_signature.h"

// Kept backwards so the signature is not sitting in the binary as plain text.
static const char DeviceString[] = "10-NIVRAT-ENAVRO";

void setDeviceString(char* buffer)
{
    const int n = sizeof DeviceString - 1;
    for (int i = 0; i < n; ++i)
        buffer[i] = DeviceString[n - 1 - i];
    buffer[n] = '\0';
}
