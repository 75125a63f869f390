#pragma once

#include <vector>

// The one message under construction, and after sending, the one last sent.
extern std::vector<unsigned char> pkt_buffer;
extern const char hexascii[17];

// Transfer settings, written by the settings handlers only.
extern int PKT_DATA_SIZE;
extern int INTERVAL;

enum
{
    SYSEX_START = 0xF0,
    SYSEX_END = 0xF7,
    SYSEX_ID_1 = 0x04,
    SYSEX_ID_2 = 0x05,
    CMD_HEADER = 0x01,
    CMD_DATA = 0x02,
    CMD_TRAILER = 0x03,
};
