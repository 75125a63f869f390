#include <iostream>
#include <vector>


#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/json_lines.h"
#include "cli/midi_ports.h"
#include "transfer/midi_output.h"
#include "transfer/port_label.h"

int ListCommand(const Options&, JsonLines* json)
{
    const std::unique_ptr<MidiOutput> output = MakeOutput(OutputUse::list_only);
    std::vector<std::string> names = ListOutputPorts(output.get());
    // Found out before any line: the libraries may have their say meanwhile.
    const std::string why = names.empty() ? NoPortText(*output) : "";
    if (json) {
        JsonObject list("list");
        list.Text("backend", output->BackEndName()).Number("count", static_cast<long long>(names.size()));
        if (names.empty())
            list.Text("note", why);
        json->Write(list);
        for (size_t i = 0; i < names.size(); ++i)
            json->Write(JsonObject("port")
                            .Number("index", static_cast<long long>(i))
                            .Text("name", names[i])
                            .Text("backend", output->BackEndName()));
    }
    for (size_t i = 0; i < names.size(); ++i)
        std::cout << i << "\t" << ReadablePortName(names[i]) << "\n";
    std::cout << std::flush;
    if (names.empty())
        std::cerr << "tarvin-send: " << why << std::endl;
    return 0;
}
