#pragma once

#include <string>
#include <vector>

// One message an emulated interface played, read back from its log.
struct PlayedMessage
{
    long long time_us = 0; // when its last byte left the wire
    int device = 0;        // the interface's own number for the device that played it
    std::vector<unsigned char> bytes;
};

// The System Exclusive messages of an emulated interface's log ("MICROSECONDS DEVICE KIND HEX"
// a line) that `device` played, in the log's order; other kinds and devices are left out. A line
// that does not read as one is an error: false, with its number and why in `error`.
// Does not throw (apart from std::bad_alloc).
bool ReadPlayedLog(const std::string& text, int device, std::vector<PlayedMessage>* out, std::string* error);
