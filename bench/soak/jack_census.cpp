/*
 * Opens a short-lived JACK client to list what is on the server: ports from libjack, client names
 * from semaphore files that are then checked with the server. That client opens on the default
 * server, so server_name has to name the same one. Names are copied into strings before the client
 * closes.
 */
#include "bench/soak/jack_census.h"

#include <jack/jack.h>
#include <jack/uuid.h>

#include <algorithm>
#include <filesystem>

static const char census_name[] = "tarvin-soak-census";

// libjack lists ports only; a client without ports shows in the server's semaphores
// ("jack_sem.UID_SERVER_CLIENT" in /dev/shm), and one that still lives has a UUID.
static std::vector<std::string> ClientNames(jack_client_t* census, const std::string& server_name)
{
    std::vector<std::string> names;
    // With server "soak", the marker "_soak_" in "jack_sem.1000_soak_synth" leaves "synth" as the
    // client name.
    const std::string marker = "_" + server_name + "_";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        const std::string file = entry.path().filename().string();
        const size_t at = file.find(marker);
        if (file.rfind("jack_sem.", 0) != 0 || at == std::string::npos)
            continue;
        const std::string name = file.substr(at + marker.size());
        if (name == census_name)
            continue;
        if (char* uuid = jack_get_uuid_for_client_name(census, name.c_str())) {
            names.push_back(name);
            jack_free(uuid);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

JackCensus TakeJackCensus(const std::string& server_name)
{
    JackCensus census;
    // JackNoStartServer keeps the census from starting a server itself; with none running, reached
    // stays false.
    jack_client_t* client = jack_client_open(census_name, JackNoStartServer, nullptr);
    if (!client)
        return census;
    census.reached = true;
    census.clients = ClientNames(client, server_name);
    const char** ports = jack_get_ports(client, nullptr, nullptr, 0);
    for (const char** p = ports; p && *p; ++p)
        census.ports.push_back(*p);
    jack_free(ports);
    jack_client_close(client);
    return census;
}
