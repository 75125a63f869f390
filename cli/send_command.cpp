#include <algorithm>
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
#include "ports/port_choice.h"
#include "ports/port_match.h"
#include "transfer/progress.h"
#include "text/terminal_text.h"
#include "text/translation.h"

// Gives each port as its index and quoted name, such as 0 "Synth", 2 "Drums". The numbers are
// places in the full list, so they can be given back as an index even when only some ports are
// named.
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
    // Both the user's text and the port names pass through TerminalText before they enter a
    // message, since either may hold characters a terminal would act on.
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
        // With no candidates to offer, the message lists the whole port list, so the indices are
        // simply 0, 1, 2 and so on.
        std::vector<int> all(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            all[i] = int(i);
        return FormatText(Tr(N_("no MIDI output port matches \"%s\"; the ports are: %s")),
                          {wanted, Quoted(names, all)});
    }
    }
}

// The list's indices of the ports asked for, in order; none, and `missing` says why, when
// one is not listed (yet).
// Throws CommandError: EXIT_PORT when one matches several, EXIT_USAGE when one port is asked
// for twice.
static std::vector<int> ChoosePorts(const std::vector<std::string>& names,
                                    const std::vector<std::string>& wanted, PortNumbering numbering,
                                    std::string& missing)
{
    std::vector<int> chosen;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const PortMatch match = MatchPort(names, wanted[i], numbering);
        if (match.refusal == PortRefusal::several)
            throw CommandError(EXIT_PORT, RefusalText(match, names, wanted[i]));
        if (match.index < 0) {
            missing = RefusalText(match, names, wanted[i]);
            return {};
        }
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
    // Holds references to the writer and the human view, so both must outlive this object. The
    // pause is kept as a plain count of milliseconds, the form the time-left estimate is given.
    JsonProgress(JsonLines& json, SendWatcher& human, int interval_ms, std::chrono::milliseconds pause)
        : json_(json), human_(human), interval_ms_(interval_ms), pause_ms_(static_cast<int>(pause.count()))
    {}

    void OnStep(const PortTransfer& port, const TransferStep& step) override
    {
        // The human view hears of the step before the filter below, so it also gets the steps that
        // write no JSON, such as a finish or a cancellation.
        human_.OnStep(port, step);
        if (step.outcome != TransferOutcome::STEP_SENT)
            return;
        // Only the header and the trailer are told apart; a step with any other command is
        // reported as data.
        const char* command = step.command == Command::CMD_HEADER    ? "header"
                              : step.command == Command::CMD_TRAILER ? "trailer"
                                                                     : "data";
        // JSON carries the port's name as listed, not the label made for human lines, so a reader
        // can match it with the names in the start object.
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

    // Writes no JSON at this point: the verdict objects come together from Verdicts, after every
    // port is over.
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
        // Counts from this object's construction on the steady clock, so a change of the system
        // time does not disturb it.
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

// The ports asked for, matched in the MIDI service's list, in the order asked; without
// --port, the one the window takes.
struct ResolvedPorts
{
    std::unique_ptr<MidiOutput> lister; // the output that listed them, if it can open the first
    std::vector<int> indices;
    std::vector<std::string> names;
    bool chosen = false; // by the window's rule, not by --port
};

// One look at the MIDI service's output ports.
struct Listed
{
    std::unique_ptr<MidiOutput> output;
    std::vector<std::string> names;
    std::string no_service; // why, when no MIDI service runs
};

// The ports a listing has of those asked for, or why not all.
struct Found
{
    std::vector<int> indices;
    // When one is not there: EXIT_PORT for a --port, EXIT_NO_PORT_CHOSEN for the rule's, and why.
    int missing_status = EXIT_DELIVERED;
    std::string missing;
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

// Throws CommandError: EXIT_NOT_RESPONDING, or as MakeOutput and ListOutputPorts do.
static Listed ListPortsOnce(OutputUse use)
{
    return Answered(WhenServiceAnswers<Listed>([use] {
        Listed found;
        found.output = MakeOutput(use);
        found.names = ListOutputPorts(found.output.get());
        if (found.names.empty() && !found.output->ServiceFound())
            found.no_service = NoPortText(*found.output);
        return found;
    }));
}

// Why the window's rule takes none of the ports listed, naming them.
static std::string NoChoiceText(const Listed& listed)
{
    if (!listed.no_service.empty())
        return listed.no_service;
    if (listed.names.empty())
        return NoPortText(*listed.output);
    std::vector<int> all(listed.names.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    return FormatText(Tr(N_("the MIDI output ports are all loopbacks or software synthesizers: %s")),
                      {Quoted(listed.names, all)});
}

// Throws CommandError as ChoosePorts does.
static Found FindPorts(const Listed& listed, const Options& options)
{
    Found found;
    if (options.ports.empty()) {
        if (const int chosen = DefaultPort(listed.names); chosen >= 0)
            found.indices = {chosen};
        else {
            found.missing_status = EXIT_NO_PORT_CHOSEN;
            found.missing = NoChoiceText(listed);
        }
        return found;
    }
    if (!listed.no_service.empty())
        found.missing = listed.no_service;
    else
        found.indices = ChoosePorts(listed.names, options.ports, listed.output->Numbering(), found.missing);
    if (!found.missing.empty())
        found.missing_status = EXIT_PORT;
    return found;
}

static ResolvedPorts Resolved(Listed& listed, const std::vector<int>& indices, const Options& options)
{
    ResolvedPorts ports;
    ports.indices = indices;
    for (int index : indices)
        ports.names.push_back(listed.names[size_t(index)]);
    ports.chosen = options.ports.empty();
    ports.lister = std::move(listed.output);
    return ports;
}

// `reason` to go on mid-sentence: without its full stop.
static std::string WithoutFullStop(std::string reason)
{
    for (const std::string stop : {"\u3002", "."})
        if (reason.size() >= stop.size() &&
            reason.compare(reason.size() - stop.size(), stop.size(), stop) == 0) {
            reason.resize(reason.size() - stop.size());
            break;
        }
    return reason;
}

// Throws CommandError: EXIT_PORT or EXIT_NO_PORT_CHOSEN when a port is not there, or as
// FindPorts does.
static ResolvedPorts ResolvePorts(const Options& options)
{
    Listed listed = ListPortsOnce(OutputUse::send);
    const Found found = FindPorts(listed, options);
    if (found.missing_status == EXIT_NO_PORT_CHOSEN)
        throw CommandError(
            EXIT_NO_PORT_CHOSEN,
            FormatText(Tr(N_("%s; give --port P (tarvin-send list shows the ports), or --wait SECONDS "
                             "for the instrument's port to appear")),
                       {WithoutFullStop(found.missing)}));
    if (!found.missing.empty())
        throw CommandError(found.missing_status, found.missing);
    return Resolved(listed, found.indices, options);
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
            i == 0 && ports.lister
                ? std::move(ports.lister)
                : Answered(WhenServiceAnswers<std::unique_ptr<MidiOutput>>([] { return MakeOutput(); }));
        outputs.push_back(OpenPort(std::move(output), ports.indices[i], ports.names[i]));
    }
    return outputs;
}

namespace {

// The ports open, ready to send; none after a stop.
struct OpenedPorts
{
    ResolvedPorts ports;
    std::vector<std::unique_ptr<MidiOutput>> outputs;
    bool stopped = false;
};

} // namespace

// Between two looks at the MIDI service while waiting: each is a listing of tens of
// milliseconds on a fresh output, which also finds a service that started meanwhile.
static constexpr std::chrono::milliseconds kWaitLookInterval{250};

static std::string WantedText(const Options& options)
{
    std::string text;
    for (const std::string& port : options.ports)
        text += (text.empty() ? "\"" : ", \"") + TerminalText(port) + "\"";
    return text;
}

// The ports asked for (or the one the window takes) once they are listed and open, looking
// every kWaitLookInterval for `options.wait_seconds` at most. A port that appears is opened
// once two looks in a row have found it, and its open is tried again while the wait lasts: a
// device that has just come may not take one yet.
// Throws CommandError: EXIT_WAIT_ENDED when a port is still not listed at the end, the last
// open's failure when it would not open, or as FindPorts does.
static OpenedPorts WaitForPorts(const Options& options, StopRequest& stop)
{
    const std::string seconds = std::to_string(options.wait_seconds);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.wait_seconds);
    bool waiting = false;
    std::vector<std::string> seen; // what the look before found
    for (;;) {
        const auto look = std::chrono::steady_clock::now();
        Listed listed = ListPortsOnce(OutputUse::list_only);
        const Found found = FindPorts(listed, options);
        const bool last = std::chrono::steady_clock::now() >= deadline;
        if (stop.Requested())
            return OpenedPorts{{}, {}, true};
        if (!found.missing.empty()) {
            seen.clear();
            if (last)
                throw CommandError(EXIT_WAIT_ENDED,
                                   FormatText(Tr(N_("no port to send to appeared within %s s: %s")),
                                              {seconds, found.missing}));
        } else {
            ResolvedPorts ports = Resolved(listed, found.indices, options);
            ports.lister.reset(); // it only lists
            if (!waiting || last || ports.names == seen) {
                try {
                    std::vector<std::unique_ptr<MidiOutput>> outputs = OpenPorts(ports);
                    return OpenedPorts{std::move(ports), std::move(outputs), false};
                } catch (CommandError& error) {
                    if (error.status != EXIT_PORT || last)
                        throw;
                }
            }
            seen = ports.names;
        }
        if (!waiting) {
            std::cout << (options.ports.empty()
                              ? FormatText(Tr(N_("Waiting up to %s s for the instrument's MIDI output port, "
                                                 "or another device's, to appear (Ctrl+C stops).")),
                                           {seconds})
                              : FormatText(Tr(N_("Waiting up to %s s for each --port to appear: %s "
                                                 "(Ctrl+C stops).")),
                                           {seconds, WantedText(options)}))
                      << std::endl;
            waiting = true;
        }
        if (!stop.WaitUntil(std::min(look + kWaitLookInterval, deadline)))
            return OpenedPorts{{}, {}, true};
    }
}

// The ports open, at once or after --wait.
static OpenedPorts OpenWantedPorts(const Options& options, StopRequest& stop)
{
    if (options.wait_seconds > 0)
        return WaitForPorts(options, stop);
    OpenedPorts opened;
    opened.ports = ResolvePorts(options);
    opened.outputs = OpenPorts(opened.ports);
    return opened;
}

// Which port the window's rule took, and why, for a user who named none.
static void SayChosenPort(const ResolvedPorts& ports)
{
    const std::string name = TerminalText(ports.names[0]);
    std::cout << FormatText(KindOfPort(ports.names[0]) == PortKind::instrument
                                ? Tr(N_("No --port given: sending to \"%s\", the port with the "
                                        "instrument's name."))
                                : Tr(N_("No --port given: sending to \"%s\", the first port that is no "
                                        "loopback or software synthesizer (none has the instrument's "
                                        "name).")),
                            {name})
              << std::endl;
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
    const OpenedPorts opened = OpenWantedPorts(options, stop);
    if (opened.stopped || stop.Requested())
        return CancelledBeforeSending(json);
    if (opened.ports.chosen)
        SayChosenPort(opened.ports);
    const std::chrono::seconds pause = CompletionPause(options);
    const std::unique_ptr<PacedSender> sender =
        PlanTransfer(options, *judged.load.image, pause, opened.ports, opened.outputs);
    AnnounceTransfer(options, judged, *sender, pause, json);
    SendWithProgress(*sender, stop, options.interval_ms, pause, json);
    return ReportVerdicts(*sender);
}
