#pragma once

#include <string>
#include <vector>

// The clients and ports on the current JACK server, as a client of this process sees them
// (that client itself left out).
struct JackCensus
{
    bool reached = false;
    std::vector<std::string> clients;
    std::vector<std::string> ports;
};

JackCensus TakeJackCensus(const std::string& server_name);
