#include <iostream>
#include <vector>

#include <RtMidi.h>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/midi_ports.h"

int ListCommand(const Options&)
{
    std::vector<std::string> names = ListOutputPorts();
    for (size_t i = 0; i < names.size(); ++i)
        std::cout << i << "\t" << names[i] << "\n";
    std::cout << std::flush;
    if (names.empty())
        std::cerr << "tarvin-send: no MIDI output port found" << std::endl;
    return 0;
}
