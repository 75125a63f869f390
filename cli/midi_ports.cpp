#include "cli/midi_ports.h"

#include "cli/exit_status.h"
#include "text/fold_case.h"
#include "ports/midi_names.h"
#include "midi/midi_output.h"
#include "text/terminal_text.h"
#include "text/translation.h"

std::unique_ptr<MidiOutput> MakeOutput(OutputUse use)
{
    try {
        return std::make_unique<MidiOutput>(kMidiClientName, use);
    } catch (TransferError& error) {
        throw CommandError(PortFailureStatus(error), FormatText(Tr(N_("no MIDI output is available: %s")),
                                                                {TerminalText(error.what())}));
    }
}

std::vector<std::string> ListOutputPorts(MidiOutput* output)
{
    std::unique_ptr<MidiOutput> own;
    if (!output) {
        own = MakeOutput();
        output = own.get();
    }
    std::vector<std::string> names;
    try {
        output->ListPorts(names);
    } catch (TransferError& error) {
        throw CommandError(
            PortFailureStatus(error),
            FormatText(Tr(N_("cannot list the MIDI output ports: %s")), {TerminalText(error.what())}));
    }
    return names;
}

int PortFailureStatus(const TransferError& error)
{
    return error.kind() == TransferErrorKind::NotResponding ? EXIT_NOT_RESPONDING : EXIT_PORT;
}

std::string NoPortText(MidiOutput& output)
{
    if (output.ServiceFound())
        return Tr(N_("no MIDI output port found"));
    // Mid-sentence in English; a translation keeps its own first letter.
    if (const char* translated = Tr(kNoMidiServiceText); translated != kNoMidiServiceText)
        return translated;
    std::string text = kNoMidiServiceText;
    text[0] = FoldedCase(text[0]);
    return text;
}
