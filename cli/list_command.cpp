#include <iostream>
#include <vector>


#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/json_lines.h"
#include "cli/midi_ports.h"
#include "midi/midi_output.h"
#include "text/terminal_text.h"

int ListCommand(const Options&, JsonLines* json)
{
    struct Listed
    {
        std::unique_ptr<MidiOutput> output;
        std::vector<std::string> names;
        // Found out before any line: the libraries may have their say meanwhile.
        std::string why;
    };
    Listed listed = Answered(WhenServiceAnswers<Listed>([] {
        Listed found;
        found.output = MakeOutput(OutputUse::list_only);
        found.names = ListOutputPorts(found.output.get());
        if (found.names.empty())
            found.why = NoPortText(*found.output);
        return found;
    }));
    const std::unique_ptr<MidiOutput>& output = listed.output;
    const std::vector<std::string>& names = listed.names;
    const std::string& why = listed.why;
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
    // The name whole, as --port takes it: a readable one, shortened or folded, could be
    // another port's ("1:1" folded to "1" is index 1) or none at all.
    for (size_t i = 0; i < names.size(); ++i)
        std::cout << i << "\t" << TerminalText(names[i]) << "\n";
    std::cout << std::flush;
    if (names.empty())
        std::cerr << "tarvin-send: " << why << std::endl;
    return 0;
}
