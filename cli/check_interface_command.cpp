#include <iostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/json_lines.h"
#include "cli/midi_ports.h"
#include "cli/options.h"
#include "platform/stop_request.h"
#include "transfer/interface_check.h"
#include "midi/midi_input.h"
#include "ports/midi_names.h"
#include "midi/midi_output.h"
#include "transfer/pacing.h"
#include "ports/port_match.h"
#include "text/terminal_text.h"
#include "text/translation.h"

static std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (text.empty() ? "" : ", ") + std::to_string(i) + " \"" + TerminalText(names[i]) + "\"";
    return text.empty() ? Tr(N_("none")) : text;
}

// The port `wanted` names among `names`. Throws CommandError (EXIT_PORT) naming them all when
// it names none, or several.
static int ChoosePort(const std::vector<std::string>& names, const std::string& wanted,
                      PortNumbering numbering, const char* kind_text)
{
    const PortMatch match = MatchPort(names, wanted, numbering);
    if (match.refusal == PortRefusal::none)
        return match.index;
    throw CommandError(EXIT_PORT, FormatText(Tr(kind_text), {TerminalText(wanted), Listed(names)}));
}

static JsonObject SettingObject(const SettingVerdict& verdict)
{
    JsonObject object("setting");
    object.Number("packet_size", verdict.setting.packet_size)
        .Number("interval_ms", verdict.setting.interval_ms)
        .Text("result", CheckResultWord(verdict.result))
        .Number("messages", verdict.messages);
    for (CheckResult result : {CheckResult::intact, CheckResult::late, CheckResult::corrupted,
                               CheckResult::cut, CheckResult::lost})
        object.Number(CheckResultWord(result), verdict.Count(result));
    object.Number("strays", verdict.strays);
    if (verdict.slowest_ms >= 0)
        object.Number("slowest_ms", verdict.slowest_ms);
    else
        object.Null("slowest_ms");
    return object;
}

int CheckInterfaceCommand(const Options& options, JsonLines* json)
{
    static StopRequest stop;
    if (const std::string error = CatchStopSignals(stop, EXIT_CANCELLED); !error.empty())
        throw CommandError(EXIT_SENDING, FormatText(Tr(N_("cannot watch for Ctrl+C: %s")), {error}));

    struct Ports
    {
        std::unique_ptr<MidiOutput> output;
        std::vector<std::string> outputs;
        std::unique_ptr<MidiInput> input;
        std::vector<std::string> inputs;
    };
    Ports ports = Answered(WhenServiceAnswers<Ports>([] {
        Ports found;
        found.output = MakeOutput();
        found.outputs = ListOutputPorts(found.output.get());
        try {
            found.input = std::make_unique<MidiInput>(kMidiClientName, found.output->BackEndName());
            found.inputs = found.input->ListPorts();
        } catch (TransferError& error) {
            throw CommandError(PortFailureStatus(error), FormatText(Tr(N_("no MIDI input is available: %s")),
                                                                    {TerminalText(error.what())}));
        }
        return found;
    }));
    const int out = ChoosePort(ports.outputs, options.ports[0], ports.output->Numbering(),
                               N_("no single MIDI output port matches \"%s\"; the output ports are: %s"));
    const std::string& output_name = ports.outputs[size_t(out)];
    int in = -1;
    if (!options.input.empty())
        in = ChoosePort(ports.inputs, options.input, ports.output->Numbering(),
                        N_("no single MIDI input port matches \"%s\"; the input ports are: %s"));
    else if ((in = DefaultCheckInput(output_name, ports.inputs)) < 0)
        throw CommandError(EXIT_PORT,
                           FormatText(Tr(N_("no MIDI input port is named like \"%s\": give the interface's "
                                            "input with --input; the input ports are: %s")),
                                      {TerminalText(output_name), Listed(ports.inputs)}));
    const std::string& input_name = ports.inputs[size_t(in)];

    std::vector<CheckSetting> settings;
    for (const CheckSetting& setting : AllCheckSettings())
        if ((!options.packet_given || setting.packet_size == options.packet_size) &&
            (!options.interval_given || setting.interval_ms == options.interval_ms))
            settings.push_back(setting);
    long long checking_ms = 0;
    for (const CheckSetting& setting : settings)
        checking_ms += CheckSettingMs(setting);

    try {
        ports.output->Open(out, output_name, kMidiPortName);
    } catch (TransferError& error) {
        throw CommandError(PortFailureStatus(error),
                           FormatText(Tr(N_("cannot open \"%s\": %s")),
                                      {TerminalText(output_name), TerminalText(error.what())}));
    }
    try {
        ports.input->Open(input_name, kMidiPortName);
    } catch (TransferError& error) {
        throw CommandError(PortFailureStatus(error),
                           FormatText(Tr(N_("cannot open \"%s\": %s")),
                                      {TerminalText(input_name), TerminalText(error.what())}));
    }
    if (json)
        json->Write(JsonObject("interface_check")
                        .Text("output", output_name)
                        .Text("input", input_name)
                        .Number("settings", long(settings.size()))
                        .Number("checking_ms", checking_ms));
    std::cout << FormatText(
                     Tr(N_("Checking the MIDI interface from \"%s\" back to \"%s\" at %s settings: %s "
                           "at most. A cable must go from the interface's MIDI Out to its own MIDI In, "
                           "with no instrument on it.")),
                     {TerminalText(output_name), TerminalText(input_name), std::to_string(settings.size()),
                      DurationText(checking_ms)})
              << std::endl;

    InterfaceCheck check;
    CheckStep step = check.Start(settings, *ports.output, *ports.input);
    while (step.kind != CheckStep::finished && step.kind != CheckStep::failed) {
        if (step.kind == CheckStep::judged) {
            std::cout << SettingVerdictText(step.verdict) << std::endl;
            if (json)
                json->Write(SettingObject(step.verdict));
        }
        if (!stop.WaitUntil(step.due)) {
            check.Cancel();
            ports.output->Close();
            ports.input->Close();
            std::cerr << Tr(N_("cancelled")) << std::endl;
            if (json)
                json->Write(JsonError(EXIT_CANCELLED, "cancelled"));
            return EXIT_CANCELLED;
        }
        step = check.Tick();
    }
    ports.output->Close();
    ports.input->Close();
    if (step.kind == CheckStep::failed)
        throw CommandError(EXIT_SENDING, FormatText(Tr(N_("the check failed while sending: %s")),
                                                    {TerminalText(step.error)}));
    std::cout << SettingVerdictText(step.verdict) << std::endl;
    if (json)
        json->Write(SettingObject(step.verdict));
    std::cout << RecommendationText(step.recommended) << std::endl;
    if (json) {
        JsonObject recommendation("recommendation");
        if (step.recommended)
            recommendation.Number("packet_size", step.recommended->packet_size)
                .Number("interval_ms", step.recommended->interval_ms);
        else
            recommendation.Null("packet_size").Null("interval_ms");
        json->Write(recommendation);
    }
    return step.recommended ? EXIT_DELIVERED : EXIT_NONE_INTACT;
}
