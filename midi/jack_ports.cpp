/*
 * Lists a running JACK server's MIDI ports through a client opened and closed within the call, the
 * flag choosing the direction.
 */
#include "midi/jack_ports.h"

#include <jack/jack.h>

static std::optional<std::vector<std::string>> JackMidiPorts(const std::string& client_name,
                                                             unsigned long flags)
{
    // JackNoStartServer: asking for the ports must not start a server.
    jack_client_t* client = jack_client_open(client_name.c_str(), JackNoStartServer, nullptr);
    if (!client)
        return std::nullopt;
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    // No matching port gives a null array, hence an empty list rather than nullopt.
    for (const char** port = ports; port && *port; ++port)
        names.emplace_back(*port);
    jack_free(ports);
    jack_client_close(client);
    return names;
}

std::optional<std::vector<std::string>> JackMidiDestinations(const std::string& client_name)
{
    return JackMidiPorts(client_name, JackPortIsInput);
}

std::optional<std::vector<std::string>> JackMidiSources(const std::string& client_name)
{
    return JackMidiPorts(client_name, JackPortIsOutput);
}
