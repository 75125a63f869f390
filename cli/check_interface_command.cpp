/*
 * Tests a MIDI interface by sending from its output to its own input over a cable, and recommends
 * a packet size and interval. The command finds both ports by name, picks the settings to try,
 * opens the ports, then drives an InterfaceCheck step by step, waiting between steps in a way that
 * a stop request can end. InterfacePorts carries the ports from one stage to the next, so finding
 * must come before opening and opening before the check. Failures leave as CommandError with their
 * exit status, while a cancelled check comes back as an empty optional.
 */
#include <iostream>
#include <memory>
#include <optional>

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

// Numbers the names from 0 in list order: two ports A and B give 0 "A", 1 "B". Each name passes
// through TerminalText before it is shown, and an empty list gives the word for none, so the
// message it goes into still reads as a sentence.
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
    // `kind_text` arrives marked for translation but not yet translated, and must take two values
    // in this order: the wanted name, then the list.
    throw CommandError(EXIT_PORT, FormatText(Tr(kind_text), {TerminalText(wanted), Listed(names)}));
}

static JsonObject SettingObject(const SettingVerdict& verdict)
{
    JsonObject object("setting");
    object.Number("packet_size", verdict.setting.packet_size)
        .Number("interval_ms", verdict.setting.interval_ms)
        .Text("result", CheckResultWord(verdict.result))
        .Number("messages", verdict.messages);
    // Writes a count for each of these results, zeros included, so a reader finds the same keys in
    // each object. The words that name a result above serve as the keys here.
    for (CheckResult result : {CheckResult::intact, CheckResult::late, CheckResult::corrupted,
                               CheckResult::cut, CheckResult::lost})
        object.Number(CheckResultWord(result), verdict.Count(result));
    object.Number("strays", verdict.strays);
    // A negative slowest_ms means there is no time to give; it becomes null so that nobody takes
    // it for a measurement.
    if (verdict.slowest_ms >= 0)
        object.Number("slowest_ms", verdict.slowest_ms);
    else
        object.Null("slowest_ms");
    return object;
}

namespace {

// The interface's two ports, found and matched; open once OpenInterfacePorts is done.
struct InterfacePorts
{
    // Both pointers are empty while OpenInterfacePorts has the ports, and stay empty if it throws.
    std::unique_ptr<MidiOutput> output;
    std::unique_ptr<MidiInput> input;
    int output_index = -1;
    // Serves to look up input_name; the input is opened by that name, whereas the output is opened
    // by index and name.
    int input_index = -1;
    std::string output_name;
    std::string input_name;
};

} // namespace

// --port's output and --input's input (without it, the input named like the output).
// Throws CommandError (EXIT_PORT) for a port not found, as PortFailureStatus says for no input.
static InterfacePorts FindInterfacePorts(const Options& options)
{
    // Carries the clients out of the call below together with their lists, so that the ports
    // opened later belong to the very clients that listed them.
    struct Found
    {
        std::unique_ptr<MidiOutput> output;
        std::vector<std::string> outputs;
        std::unique_ptr<MidiInput> input;
        std::vector<std::string> inputs;
    };
    // The lambda captures nothing and builds its result from scratch, so it shares no state with
    // this function while the service is slow to answer. Matching names waits until the answer is
    // in.
    Found listed = Answered(WhenServiceAnswers<Found>([] {
        Found found;
        found.output = MakeOutput();
        found.outputs = ListOutputPorts(found.output.get());
        try {
            // The output has to exist first: its back end's name is passed on here, so that both
            // ends of the check use the same MIDI system.
            found.input = std::make_unique<MidiInput>(kMidiClientName, found.output->BackEndName());
            found.inputs = found.input->ListPorts();
        } catch (TransferError& error) {
            throw CommandError(PortFailureStatus(error), FormatText(Tr(N_("no MIDI input is available: %s")),
                                                                    {TerminalText(error.what())}));
        }
        return found;
    }));
    InterfacePorts ports;
    // Needs at least one entry in options.ports; the first is taken as the output.
    ports.output_index =
        ChoosePort(listed.outputs, options.ports[0], listed.output->Numbering(),
                   N_("no single MIDI output port matches \"%s\"; the output ports are: %s"));
    ports.output_name = listed.outputs[size_t(ports.output_index)];
    // A named input is matched with the output's numbering, as both clients use one back end.
    // Without a name, DefaultCheckInput looks for an input named like the output and returns a
    // negative index when it finds none.
    if (!options.input.empty())
        ports.input_index =
            ChoosePort(listed.inputs, options.input, listed.output->Numbering(),
                       N_("no single MIDI input port matches \"%s\"; the input ports are: %s"));
    else if ((ports.input_index = DefaultCheckInput(ports.output_name, listed.inputs)) < 0)
        throw CommandError(EXIT_PORT,
                           FormatText(Tr(N_("no MIDI input port is named like \"%s\": give the interface's "
                                            "input with --input; the input ports are: %s")),
                                      {TerminalText(ports.output_name), Listed(listed.inputs)}));
    ports.input_name = listed.inputs[size_t(ports.input_index)];
    // The clients are moved out last, because the matching above still asks listed.output for its
    // numbering.
    ports.output = std::move(listed.output);
    ports.input = std::move(listed.input);
    return ports;
}

// Every setting, or those --packet and --interval give.
static std::vector<CheckSetting> SettingsToCheck(const Options& options)
{
    std::vector<CheckSetting> settings;
    // An option that was not given does not filter: with --packet alone, the settings of that size
    // stay at each of their intervals, in the order of AllCheckSettings.
    for (const CheckSetting& setting : AllCheckSettings())
        if ((!options.packet_given || setting.packet_size == options.packet_size) &&
            (!options.interval_given || setting.interval_ms == options.interval_ms))
            settings.push_back(setting);
    return settings;
}

// Throws CommandError as PortFailureStatus says for a port that does not open. A JACK server
// that stops just now keeps an open waiting for as long as it stays stopped: the ports go
// with the open, and are left to it when it never returns.
static void OpenInterfacePorts(InterfacePorts& ports)
{
    struct Opened
    {
        std::unique_ptr<MidiOutput> output;
        std::unique_ptr<MidiInput> input;
    };
    // Shared ownership lets the lambda keep the clients alive by itself. If the open hangs and
    // this function leaves, nothing here destroys a client that is still in use.
    auto owned = std::make_shared<Opened>(Opened{std::move(ports.output), std::move(ports.input)});
    // The index and names are captured by value for the same reason: a reference to `ports` could
    // outlive the caller's object.
    Opened opened =
        Answered(WhenServiceAnswers<Opened>([owned, output_index = ports.output_index,
                                             output_name = ports.output_name, input_name = ports.input_name] {
            try {
                // Each open has its own try block, so the message names the port that failed. The
                // input is not tried once the output has failed.
                owned->output->Open(output_index, output_name, kMidiPortName);
            } catch (TransferError& error) {
                throw CommandError(PortFailureStatus(error),
                                   FormatText(Tr(N_("cannot open \"%s\": %s")),
                                              {TerminalText(output_name), TerminalText(error.what())}));
            }
            try {
                owned->input->Open(input_name, kMidiPortName);
            } catch (TransferError& error) {
                throw CommandError(PortFailureStatus(error),
                                   FormatText(Tr(N_("cannot open \"%s\": %s")),
                                              {TerminalText(input_name), TerminalText(error.what())}));
            }
            // Moves the clients out of the shared object, which is left with empty pointers.
            return std::move(*owned);
        }));
    // Reached when both ports are open; from here on `ports` owns them again.
    ports.output = std::move(opened.output);
    ports.input = std::move(opened.input);
}

// "Checking ...", and the "interface_check" object.
static void AnnounceCheck(const InterfacePorts& ports, const std::vector<CheckSetting>& settings,
                          JsonLines* json)
{
    // The sum of the settings' times is announced as an upper limit, not as a forecast.
    long long checking_ms = 0;
    for (const CheckSetting& setting : settings)
        checking_ms += CheckSettingMs(setting);
    if (json)
        json->Write(JsonObject("interface_check")
                        .Text("output", ports.output_name)
                        .Text("input", ports.input_name)
                        .Number("settings", long(settings.size()))
                        .Number("checking_ms", checking_ms));
    std::cout << FormatText(
                     Tr(N_("Checking the MIDI interface from \"%s\" back to \"%s\" at %s settings: %s "
                           "at most. A cable must go from the interface's MIDI Out to its own MIDI In, "
                           "with no instrument on it.")),
                     {TerminalText(ports.output_name), TerminalText(ports.input_name),
                      std::to_string(settings.size()), DurationText(checking_ms)})
              << std::endl;
}

// Ends its line with a flush, so each verdict is visible while the next setting is still being
// tested.
static void ReportSetting(const SettingVerdict& verdict, JsonLines* json)
{
    std::cout << SettingVerdictText(verdict) << std::endl;
    if (json)
        json->Write(SettingObject(verdict));
}

// Checks each setting in turn, saying each verdict but the last as it comes; the last step
// (finished or failed) with the ports closed, or none when Ctrl+C cancelled the check.
static std::optional<CheckStep> CheckEachSetting(InterfacePorts& ports,
                                                 const std::vector<CheckSetting>& settings, StopRequest& stop,
                                                 JsonLines* json)
{
    InterfaceCheck check;
    CheckStep step = check.Start(settings, *ports.output, *ports.input);
    // A judged step has a verdict to report and more settings to come. The finished step brings
    // the last verdict with it, which is why the loop leaves that one to ReportRecommendation.
    while (step.kind != CheckStep::finished && step.kind != CheckStep::failed) {
        if (step.kind == CheckStep::judged)
            ReportSetting(step.verdict, json);
        // Sleeps until the step is due, and returns false when a stop was requested. Tick
        // therefore runs after the wait has ended normally, and its result sets the next due time.
        if (!stop.WaitUntil(step.due)) {
            // The check is cancelled while its ports are still open, and they are closed after
            // that.
            check.Cancel();
            ports.output->Close();
            ports.input->Close();
            std::cerr << Tr(N_("cancelled")) << std::endl;
            if (json)
                json->Write(JsonError(EXIT_CANCELLED, "cancelled"));
            return std::nullopt;
        }
        step = check.Tick();
    }
    // Both the finished and the failed step come through here, so the ports are closed before the
    // result is reported or an error thrown.
    ports.output->Close();
    ports.input->Close();
    return step;
}

// The last verdict and the recommendation; the exit status. Throws CommandError
// (EXIT_SENDING) for a check that failed.
static int ReportRecommendation(const CheckStep& step, JsonLines* json)
{
    // Must come first: a failed step has an error text in place of a verdict and recommendation to
    // report.
    if (step.kind == CheckStep::failed)
        throw CommandError(EXIT_SENDING, FormatText(Tr(N_("the check failed while sending: %s")),
                                                    {TerminalText(step.error)}));
    ReportSetting(step.verdict, json);
    std::cout << RecommendationText(step.recommended) << std::endl;
    if (json) {
        JsonObject recommendation("recommendation");
        // Both keys are written either way, as null when no setting can be recommended, so a
        // reader need not test whether they exist.
        if (step.recommended)
            recommendation.Number("packet_size", step.recommended->packet_size)
                .Number("interval_ms", step.recommended->interval_ms);
        else
            recommendation.Null("packet_size").Null("interval_ms");
        json->Write(recommendation);
    }
    return step.recommended ? EXIT_DELIVERED : EXIT_NONE_INTACT;
}

int CheckInterfaceCommand(const Options& options, JsonLines* json)
{
    // Watching for a stop begins before the ports are looked up, ahead of the steps that may have
    // to wait for the MIDI service.
    StopRequest& stop = WatchForStop();
    InterfacePorts ports = FindInterfacePorts(options);
    const std::vector<CheckSetting> settings = SettingsToCheck(options);
    OpenInterfacePorts(ports);
    // Announced after the ports have opened, so a port that cannot be opened gives its error
    // without a promise of a check before it.
    AnnounceCheck(ports, settings, json);
    const std::optional<CheckStep> last = CheckEachSetting(ports, settings, stop, json);
    return last ? ReportRecommendation(*last, json) : EXIT_CANCELLED;
}
