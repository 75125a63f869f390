#include <iostream>
#include <optional>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/image_file.h"
#include "cli/json_lines.h"
#include "cli/midi_ports.h"
#include "cli/options.h"
#include "cli/paced_sender.h"
#include "cli/progress_view.h"
#include "firmware/Firmware.h"
#include "platform/standard_streams.h"
#include "platform/stop_request.h"
#include "platform/terminal.h"
#include "transfer/delivery.h"
#include "ports/midi_names.h"
#include "midi/midi_output.h"
#include "transfer/pacing.h"
#include "ports/port_label.h"
#include "ports/port_match.h"
#include "transfer/progress.h"
#include "text/terminal_text.h"
#include "text/translation.h"

static std::string Quoted(const std::vector<std::string>& names, const std::vector<int>& which)
{
    std::string text;
    for (int i : which)
        text +=
            (text.empty() ? "" : ", ") + std::to_string(i) + " \"" + TerminalText(names[size_t(i)]) + "\"";
    return text;
}

// Why `wanted` names no port, naming the candidates.
static std::string RefusalText(const PortMatch& match, const std::vector<std::string>& names,
                               const std::string& given)
{
    const std::string wanted = TerminalText(given);
    switch (match.refusal) {
    case PortRefusal::no_ports:
        return FormatText(Tr(N_("no MIDI output port matches \"%s\": there is no MIDI output port")),
                          {wanted});
    case PortRefusal::several:
        return FormatText(
            Tr(N_("\"%s\" matches several MIDI output ports: %s; give more of the name, or the index")),
            {wanted, Quoted(names, match.candidates)});
    default: {
        std::vector<int> all(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            all[i] = int(i);
        return FormatText(Tr(N_("no MIDI output port matches \"%s\"; the ports are: %s")),
                          {wanted, Quoted(names, all)});
    }
    }
}

// The list's indices of the ports asked for, in order.
// Throws CommandError: EXIT_PORT when one matches none or several, EXIT_USAGE when one
// port is asked for twice.
static std::vector<int> ChoosePorts(const std::vector<std::string>& names,
                                    const std::vector<std::string>& wanted, PortNumbering numbering)
{
    std::vector<int> chosen;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const PortMatch match = MatchPort(names, wanted[i], numbering);
        if (match.index < 0)
            throw CommandError(EXIT_PORT, RefusalText(match, names, wanted[i]));
        for (size_t j = 0; j < chosen.size(); ++j)
            if (chosen[j] == match.index)
                throw CommandError(
                    EXIT_USAGE,
                    FormatText(Tr(N_("--port \"%s\" and --port \"%s\" are the same port, \"%s\"")),
                               {TerminalText(wanted[j]), TerminalText(wanted[i]),
                                TerminalText(names[size_t(match.index)])}));
        chosen.push_back(match.index);
    }
    return chosen;
}

static std::string Verdict(const PortTransfer& port)
{
    const std::string& name = port.label;
    const std::string message = std::to_string(port.last.message);
    const std::string messages = std::to_string(port.last.messages);
    const DeliveryVerdict& verdict = port.verdict;
    switch (verdict.delivery) {
    case Delivery::DELIVERED:
    case Delivery::FELL_BEHIND: {
        std::string line =
            FormatText(port.cut_short ? Tr(N_("%s: delivered, sent %s bytes (the pause for the "
                                              "instrument to finish was cut short)"))
                                      : Tr(N_("%s: delivered, sent %s bytes")),
                       {name, std::to_string(port.last.length)});
        if (verdict.delivery == Delivery::FELL_BEHIND) {
            std::string warning = FellBehindText(verdict.fell_behind);
            // Mid-sentence in English; a translation keeps its own first letter.
            if (warning.rfind("The ", 0) == 0)
                warning[0] = 't';
            line += "; " + warning;
        }
        return line;
    }
    case Delivery::CANCELLED:
        return FormatText(Tr(N_("%s: cancelled after message %s of %s, no trailer sent")),
                          {name, message, messages});
    case Delivery::UNCONFIRMED:
        return FormatText(Tr(N_("%s: not confirmed after message %s of %s: %s")),
                          {name, message, messages, TerminalText(UnconfirmedText(verdict.error))});
    default:
        return FormatText(Tr(N_("%s: failed after message %s of %s: %s")),
                          {name, message, messages, TerminalText(verdict.error)});
    }
}

namespace {

// One "progress" object for each message that leaves, one "verdict" object for each port
// at its end; `human` is told of every step too.
class JsonProgress : public SendWatcher
{
public:
    JsonProgress(JsonLines& json, SendWatcher& human, int interval_ms, std::chrono::milliseconds pause)
        : json_(json), human_(human), interval_ms_(interval_ms), pause_ms_(static_cast<int>(pause.count()))
    {}

    void OnStep(const PortTransfer& port, const TransferStep& step) override
    {
        human_.OnStep(port, step);
        if (step.outcome != TransferOutcome::STEP_SENT)
            return;
        const char* command = step.command == Command::CMD_HEADER    ? "header"
                              : step.command == Command::CMD_TRAILER ? "trailer"
                                                                     : "data";
        json_.Write(JsonObject("progress")
                        .Text("port", port.name)
                        .Text("command", command)
                        .Number("message", step.message)
                        .Number("messages", step.messages)
                        .Number("bytes", step.bytes_sent)
                        .Number("length", step.length)
                        .Number("elapsed_ms", ElapsedMs())
                        .Number("left_ms", TimeLeftMs(step, interval_ms_, pause_ms_)));
    }

    void OnOver(const PortTransfer& port) override { human_.OnOver(port); }

    void Verdicts(const std::vector<std::unique_ptr<PortTransfer>>& ports)
    {
        for (const auto& port : ports) {
            const DeliveryVerdict& judged = port->verdict;
            const char* outcome = "failed";
            JsonObject verdict("verdict");
            verdict.Text("port", port->name);
            std::string reason = judged.error;
            if (judged.delivery == Delivery::DELIVERED)
                outcome = "delivered";
            else if (judged.delivery == Delivery::FELL_BEHIND) {
                outcome = "fell_behind";
                reason = FellBehindText(judged.fell_behind);
            } else if (judged.delivery == Delivery::UNCONFIRMED) {
                outcome = "unconfirmed";
                reason = UnconfirmedText(judged.error);
            } else if (judged.delivery == Delivery::CANCELLED) {
                outcome = "cancelled";
                reason = "cancelled before the trailer: no trailer sent";
            }
            verdict.Text("outcome", outcome).Number("status", ExitStatusOf(judged.delivery));
            if (reason.empty())
                verdict.Null("reason");
            else
                verdict.Text("reason", reason);
            json_.Write(verdict.Number("message", port->last.message)
                            .Number("messages", port->last.messages)
                            .Number("bytes", port->last.bytes_sent)
                            .Number("length", port->last.length)
                            .Flag("pause_cut_short", port->cut_short)
                            .Number("elapsed_ms", ElapsedMs()));
        }
    }

private:
    long long ElapsedMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(SendClock::now() - start_).count();
    }

    JsonLines& json_;
    SendWatcher& human_;
    int interval_ms_;
    int pause_ms_;
    SendClock::time_point start_ = SendClock::now();
};

} // namespace

namespace {

// The image to send, with everything to warn of along with it.
struct JudgedImage
{
    LoadResult load;
    std::vector<std::string> warnings;
};

// The ports asked for, matched in the MIDI service's list, in the order asked.
struct ResolvedPorts
{
    std::unique_ptr<MidiOutput> lister; // the output that listed them: it opens the first
    std::vector<int> indices;
    std::vector<std::string> names;
};

} // namespace

// Throws CommandError for a file refused, or doubtful without --send-anyway; writes the
// file's warnings, and the cable's for a setting too fast for one.
static JudgedImage LoadAndJudgeImage(const Options& options)
{
    JudgedImage judged{LoadImage(options.file), {}};
    if (!options.send_anyway)
        RefuseDoubtfulImage(options.file, judged.load);
    PrintImageWarnings(judged.load);
    judged.warnings = WarningTexts(judged.load);
    if (const std::string warning = MidiCableWarning(options.packet_size, options.interval_ms);
        !warning.empty()) {
        std::cerr << "tarvin-send: " << FormatText(Tr(N_("warning: %s")), {warning}) << std::endl;
        judged.warnings.push_back(warning);
    }
    return judged;
}

// Throws CommandError: EXIT_PORT when no MIDI service runs, or as ChoosePorts does.
static ResolvedPorts ResolvePorts(const Options& options)
{
    struct Listed
    {
        std::unique_ptr<MidiOutput> output;
        std::vector<std::string> names;
        std::string no_service; // why, when no MIDI service runs
    };
    Listed listed = Answered(WhenServiceAnswers<Listed>([] {
        Listed found;
        found.output = MakeOutput();
        found.names = ListOutputPorts(found.output.get());
        if (found.names.empty() && !found.output->ServiceFound())
            found.no_service = NoPortText(*found.output);
        return found;
    }));
    if (!listed.no_service.empty())
        throw CommandError(EXIT_PORT, listed.no_service);
    ResolvedPorts ports;
    ports.indices = ChoosePorts(listed.names, options.ports, listed.output->Numbering());
    for (int index : ports.indices)
        ports.names.push_back(listed.names[size_t(index)]);
    ports.lister = std::move(listed.output);
    return ports;
}

// `output` open on the port `index`, `name`. Throws CommandError when it does not open.
static std::unique_ptr<MidiOutput> OpenPort(std::unique_ptr<MidiOutput> output, int index,
                                            const std::string& name)
{
    // A JACK server that stops just now keeps the open waiting for as long as it stays
    // stopped: the output goes with the open, and is left to it when it never returns.
    struct Opened
    {
        std::unique_ptr<MidiOutput> output;
        std::optional<TransferError> error;
    };
    auto owned = std::make_shared<std::unique_ptr<MidiOutput>>(std::move(output));
    Opened opened = Answered(WhenServiceAnswers<Opened>([owned, index, name] {
        Opened result;
        try {
            (*owned)->Open(index, name, kMidiPortName);
        } catch (TransferError& error) {
            result.error = error;
        }
        result.output = std::move(*owned);
        return result;
    }));
    if (const std::optional<TransferError>& error = opened.error)
        throw CommandError(
            PortFailureStatus(*error),
            FormatText(Tr(N_("cannot open \"%s\": %s")), {TerminalText(name), TerminalText(error->what())}));
    return std::move(opened.output);
}

// Every port opens before anything is sent to any of them.
static std::vector<std::unique_ptr<MidiOutput>> OpenPorts(ResolvedPorts& ports)
{
    std::vector<std::unique_ptr<MidiOutput>> outputs;
    for (size_t i = 0; i < ports.indices.size(); ++i) {
        std::unique_ptr<MidiOutput> output =
            i == 0 ? std::move(ports.lister)
                   : Answered(WhenServiceAnswers<std::unique_ptr<MidiOutput>>([] { return MakeOutput(); }));
        outputs.push_back(OpenPort(std::move(output), ports.indices[i], ports.names[i]));
    }
    return outputs;
}

static int CancelledBeforeSending(JsonLines* json)
{
    std::cerr << Tr(N_("cancelled")) << std::endl;
    if (json)
        json->Write(JsonError(EXIT_CANCELLED, "cancelled before anything was sent"));
    return EXIT_CANCELLED;
}

static std::chrono::seconds CompletionPause(const Options& options)
{
    return std::chrono::seconds(options.completion_pause_seconds >= 0 ? options.completion_pause_seconds
                                                                      : shipped_completion_pause_seconds);
}

// One transfer of `image` to each of the open ports, labelled so that the user tells them apart.
static std::unique_ptr<PacedSender> PlanTransfer(const Options& options, const Firmware& image,
                                                 std::chrono::seconds pause, const ResolvedPorts& ports,
                                                 const std::vector<std::unique_ptr<MidiOutput>>& outputs)
{
    TransferSettings settings;
    settings.packet_size = options.packet_size;
    settings.interval_ms = options.interval_ms;
    auto sender = std::make_unique<PacedSender>(image, settings, pause);
    for (size_t i = 0; i < outputs.size(); ++i)
        sender->AddPort(ports.names[i], *outputs[i]);
    const std::vector<std::string> labels = DistinctPortNames(ports.names);
    for (size_t i = 0; i < outputs.size(); ++i)
        sender->ports[i]->label = TerminalText(labels[i]);
    return sender;
}

// "Sending ...", and the "start" object.
static void AnnounceTransfer(const Options& options, const JudgedImage& judged, const PacedSender& sender,
                             std::chrono::seconds pause, JsonLines* json)
{
    const Firmware& image = *judged.load.image;
    const size_t port_count = sender.ports.size();
    const long long sending_ms = SendingMs(image.length, options.packet_size, options.interval_ms);
    std::cout << FormatText(
                     port_count == 1 ? Tr(N_("Sending %s (%s bytes) in %s messages of up to %s bytes, one "
                                             "every %s ms, to %s port: %s."))
                                     : Tr(N_("Sending %s (%s bytes) in %s messages of up to %s bytes, one "
                                             "every %s ms, to %s ports at once: %s.")),
                     {TerminalPath(options.file), std::to_string(image.length),
                      std::to_string(TransferMessageCount(image.length, options.packet_size)),
                      std::to_string(options.packet_size), std::to_string(options.interval_ms),
                      std::to_string(port_count), EstimateText(sending_ms, static_cast<int>(pause.count()))})
              << std::endl;
    if (!json)
        return;
    std::vector<std::string> ports;
    for (const auto& port : sender.ports)
        ports.push_back(port->name);
    json->Write(JsonObject("start")
                    .Text("file", options.file)
                    .Number("length", image.length)
                    .Number("messages", TransferMessageCount(image.length, options.packet_size))
                    .Number("packet_size", options.packet_size)
                    .Number("interval_ms", options.interval_ms)
                    .Number("sending_ms", sending_ms)
                    .Number("completion_pause_ms", static_cast<long long>(pause.count()) * 1000)
                    .Texts("ports", ports)
                    .Texts("warnings", judged.warnings));
}

// Runs the transfers to their end, each step shown as it goes (and written as JSON too).
static void SendWithProgress(PacedSender& sender, StopRequest& stop, int interval_ms,
                             std::chrono::seconds pause, JsonLines* json)
{
    // With --json, standard output is the JSON lines': the progress shows on standard error.
    FILE* const progress_out = json ? stderr : stdout;
    ProgressView view(progress_out, CanRewriteLines(progress_out), interval_ms, pause);
    view.Show(sender.ports);
    if (json) {
        JsonProgress progress(*json, view, interval_ms, pause);
        sender.Run(stop, progress);
        view.Done();
        progress.Verdicts(sender.ports);
    } else {
        sender.Run(stop, view);
        view.Done();
    }
}

// Each port's verdict, on standard output when delivered; the exit status of them all.
static int ReportVerdicts(const PacedSender& sender)
{
    std::vector<Delivery> deliveries;
    for (const auto& port : sender.ports) {
        const std::string line = Verdict(*port);
        if (port->verdict.Delivered())
            std::cout << line << std::endl;
        else
            std::cerr << line << std::endl;
        deliveries.push_back(port->verdict.delivery);
    }
    // A stop during the pause for the instrument to finish cancels nothing: the trailer had
    // left, and the verdict says the pause was cut short.
    const Delivery overall = OverallDelivery(deliveries);
    if (overall == Delivery::CANCELLED)
        std::cerr << Tr(N_("cancelled")) << std::endl;
    return ExitStatusOf(overall);
}

int SendCommand(const Options& options, JsonLines* json)
{
    // Standard output is the transfer's report, never a reason to stop it: a reader that
    // goes away must not end the program mid-image (what was lost is said at the end).
    WritesWithoutReaderFail();
    const JudgedImage judged = LoadAndJudgeImage(options);
    StopRequest& stop = WatchForStop();
    ResolvedPorts ports = ResolvePorts(options);
    const std::vector<std::unique_ptr<MidiOutput>> outputs = OpenPorts(ports);
    if (stop.Requested())
        return CancelledBeforeSending(json);
    const std::chrono::seconds pause = CompletionPause(options);
    const std::unique_ptr<PacedSender> sender =
        PlanTransfer(options, *judged.load.image, pause, ports, outputs);
    AnnounceTransfer(options, judged, *sender, pause, json);
    SendWithProgress(*sender, stop, options.interval_ms, pause, json);
    return ReportVerdicts(*sender);
}
