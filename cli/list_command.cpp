#include <iostream>
#include <vector>


#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/midi_ports.h"
#include "transfer/midi_output.h"
#include "transfer/port_label.h"

int ListCommand(const Options&)
{
    const std::unique_ptr<MidiOutput> output = MakeOutput(OutputUse::list_only);
    std::vector<std::string> names = ListOutputPorts(output.get());
    for (size_t i = 0; i < names.size(); ++i)
        std::cout << i << "\t" << ReadablePortName(names[i]) << "\n";
    std::cout << std::flush;
    if (names.empty()) {
        // Found out before the line starts: the libraries may have their say meanwhile.
        const std::string why = NoPortText(*output);
        std::cerr << "tarvin-send: " << why << std::endl;
    }
    return 0;
}
