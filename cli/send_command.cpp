#include <iostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/image_file.h"
#include "cli/midi_ports.h"
#include "cli/options.h"
#include "cli/paced_sender.h"
#include "cli/progress_view.h"
#include "firmware/Firmware.h"
#include "platform/stop_request.h"
#include "platform/terminal.h"
#include "transfer/midi_names.h"
#include "transfer/midi_output.h"
#include "transfer/pacing.h"
#include "transfer/port_label.h"
#include "transfer/port_match.h"

static std::string Quoted(const std::vector<std::string>& names, const std::vector<int>& which)
{
    std::string text;
    for (int i : which)
        text += (text.empty() ? "" : ", ") + std::to_string(i) + " \"" + names[size_t(i)] + "\"";
    return text;
}

// Why `wanted` names no port, naming the candidates.
static std::string RefusalText(const PortMatch& match, const std::vector<std::string>& names,
                               const std::string& wanted)
{
    switch (match.refusal) {
    case PortRefusal::no_ports:
        return "no MIDI output port matches \"" + wanted + "\": there is no MIDI output port";
    case PortRefusal::several:
        return "\"" + wanted + "\" matches several MIDI output ports: " + Quoted(names, match.candidates) +
               "; give more of the name, or the index";
    default: {
        std::vector<int> all(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            all[i] = int(i);
        return "no MIDI output port matches \"" + wanted + "\"; the ports are: " + Quoted(names, all);
    }
    }
}

// The list's indices of the ports asked for, in order.
// Throws CommandError: EXIT_PORT when one matches none or several, EXIT_USAGE when one
// port is asked for twice.
static std::vector<int> ChoosePorts(const std::vector<std::string>& names,
                                    const std::vector<std::string>& wanted)
{
    std::vector<int> chosen;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const PortMatch match = MatchPort(names, wanted[i]);
        if (match.index < 0)
            throw CommandError(EXIT_PORT, RefusalText(match, names, wanted[i]));
        for (size_t j = 0; j < chosen.size(); ++j)
            if (chosen[j] == match.index)
                throw CommandError(EXIT_USAGE, "--port \"" + wanted[j] + "\" and --port \"" + wanted[i] +
                                                   "\" are the same port, \"" + names[size_t(match.index)] +
                                                   "\"");
        chosen.push_back(match.index);
    }
    return chosen;
}

static std::string Verdict(const PortTransfer& port)
{
    const std::string name = ReadablePortName(port.name);
    const std::string where =
        " after message " + std::to_string(port.last.message) + " of " + std::to_string(port.last.messages);
    switch (port.status) {
    case EXIT_DELIVERED:
    case EXIT_FELL_BEHIND: {
        std::string line = name + ": delivered, sent " + std::to_string(port.last.length) + " bytes" +
                           (port.cut_short ? " (the pause for the instrument to finish was cut short)" : "");
        if (port.status == EXIT_FELL_BEHIND) {
            std::string warning = FellBehindText(port.fell_behind);
            warning[0] = 't';
            line += "; " + warning;
        }
        return line;
    }
    case EXIT_CANCELLED:
        return name + ": cancelled" + where + ", no trailer sent";
    default:
        return name + ": failed" + where + ": " + port.error;
    }
}

int SendCommand(const Options& options)
{
    const LoadResult load = LoadImage(options.file);
    PrintImageWarnings(load);
    const Firmware& image = *load.image;
    if (const std::string warning = MidiCableWarning(options.packet_size, options.interval_ms);
        !warning.empty())
        std::cerr << "tarvin-send: warning: " << warning << std::endl;
    // Caught from here to the program's end: a stop after the transfer changes nothing.
    static StopRequest stop;
    if (const std::string error = CatchStopSignals(stop, EXIT_CANCELLED); !error.empty())
        throw CommandError(EXIT_SENDING, "cannot watch for Ctrl+C: " + error);

    std::vector<std::unique_ptr<MidiOutput>> outputs;
    outputs.push_back(MakeOutput());
    const std::vector<std::string> names = ListOutputPorts(outputs[0].get());
    if (names.empty() && !outputs[0]->ServiceFound())
        throw CommandError(EXIT_PORT, NoPortText(*outputs[0]));
    const std::vector<int> chosen = ChoosePorts(names, options.ports);
    // Every port opens before anything is sent to any of them.
    for (size_t i = 0; i < chosen.size(); ++i) {
        if (i > 0)
            outputs.push_back(MakeOutput());
        const std::string& name = names[size_t(chosen[i])];
        try {
            outputs[i]->Open(chosen[i], name, kMidiPortName);
        } catch (TransferError& error) {
            throw CommandError(EXIT_PORT, "cannot open \"" + name + "\": " + error.what());
        }
    }
    if (stop.Requested()) {
        std::cerr << "cancelled" << std::endl;
        return EXIT_CANCELLED;
    }

    TransferSettings settings;
    settings.packet_size = options.packet_size;
    settings.interval_ms = options.interval_ms;
    const std::chrono::seconds pause(options.completion_pause_seconds >= 0
                                         ? options.completion_pause_seconds
                                         : shipped_completion_pause_seconds);
    PacedSender sender(image, settings, pause);
    for (size_t i = 0; i < chosen.size(); ++i)
        sender.AddPort(names[size_t(chosen[i])], *outputs[i]);

    std::cout << "Sending " << options.file << " (" << image.length << " bytes) in "
              << TransferMessageCount(image.length, options.packet_size) << " messages of up to "
              << options.packet_size << " bytes, one every " << options.interval_ms << " ms, to "
              << chosen.size() << (chosen.size() == 1 ? " port: " : " ports at once: ")
              << EstimateText(SendingMs(image.length, options.packet_size, options.interval_ms),
                              static_cast<int>(pause.count()))
              << "." << std::endl;
    ProgressView view(stdout, CanRewriteLines(stdout), options.interval_ms, pause);
    view.Show(sender.ports);
    sender.Run(stop, view);
    view.Done();

    bool cancelled = false, failed = false, fell_behind = false;
    for (const auto& port : sender.ports) {
        const std::string line = Verdict(*port);
        if (port->status == EXIT_DELIVERED || port->status == EXIT_FELL_BEHIND)
            std::cout << line << std::endl;
        else
            std::cerr << line << std::endl;
        cancelled = cancelled || port->status == EXIT_CANCELLED;
        fell_behind = fell_behind || port->status == EXIT_FELL_BEHIND;
        failed = failed || (port->status != EXIT_DELIVERED && port->status != EXIT_FELL_BEHIND);
    }
    // A stop during the pause for the instrument to finish cancels nothing: the trailer had
    // left, and the verdict says the pause was cut short.
    if (cancelled) {
        std::cerr << "cancelled" << std::endl;
        return EXIT_CANCELLED;
    }
    // A failure says more than a warning.
    if (failed)
        return EXIT_SENDING;
    return fell_behind ? EXIT_FELL_BEHIND : EXIT_DELIVERED;
}
