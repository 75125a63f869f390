#include <iostream>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/json_lines.h"
#include "cli/midi_ports.h"
#include "midi/midi_input.h"
#include "ports/midi_names.h"
#include "midi/midi_output.h"
#include "text/terminal_text.h"
#include "text/translation.h"

int ListCommand(const Options&, JsonLines* json)
{
    struct Listed
    {
        std::unique_ptr<MidiOutput> output;
        std::vector<std::string> names;
        // Where check-interface reads; on the output's back end, as it does.
        std::vector<std::string> inputs;
        std::string inputs_failure;
        // Found out before any line: the libraries may have their say meanwhile.
        std::string why;
    };
    Listed listed = Answered(WhenServiceAnswers<Listed>([] {
        Listed found;
        found.output = MakeOutput(OutputUse::list_only);
        found.names = ListOutputPorts(found.output.get());
        if (found.names.empty())
            found.why = NoPortText(*found.output);
        try {
            found.inputs = ListInputPorts(kMidiClientName, found.output->BackEndName());
        } catch (TransferError& error) {
            found.inputs_failure =
                FormatText(Tr(N_("cannot list the MIDI input ports: %s")), {TerminalText(error.what())});
        }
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
        for (size_t i = 0; i < listed.inputs.size(); ++i)
            json->Write(JsonObject("input")
                            .Number("index", static_cast<long long>(i))
                            .Text("name", listed.inputs[i])
                            .Text("backend", output->BackEndName()));
    }
    // The name whole, as --port takes it: a readable one, shortened or folded, could be
    // another port's ("1:1" folded to "1" is index 1) or none at all.
    for (size_t i = 0; i < names.size(); ++i)
        std::cout << i << "\t" << TerminalText(names[i]) << "\n";
    // A section of their own, after the outputs' lines, which scripts read as before.
    if (!listed.inputs.empty()) {
        std::cout << "\n" << Tr(N_("MIDI input ports (for check-interface --input):")) << "\n";
        for (size_t i = 0; i < listed.inputs.size(); ++i)
            std::cout << i << "\t" << TerminalText(listed.inputs[i]) << "\n";
    }
    std::cout << std::flush;
    if (names.empty())
        std::cerr << "tarvin-send: " << why << std::endl;
    if (!listed.inputs_failure.empty())
        std::cerr << "tarvin-send: " << listed.inputs_failure << std::endl;
    return 0;
}
