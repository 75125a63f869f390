#include "cli/option_table.h"

#include "transfer/export_format.h"
#include "transfer/settings_choices.h"
#include "text/translation.h"

const CliCommand kCliCommands[kCliCommandCount] = {
    {kListCommand, "list", false,
     "      MIDI output ports: index, then the whole name as --port accepts it; then\n"
     "      the input ports, as check-interface's --input accepts them\n"},
    {kCheckCommand, "check", true, "      whether FILE can be sent, and what would go out\n"},
    {kExportCommand, "export", true,
     "      writes the System Exclusive messages of a transfer to OUT, a new or regular\n"
     "      file (through a symbolic link too), or to standard output with -o -: one\n"
     "      after another (syx), or as a Standard MIDI File (mid) with each message at\n"
     "      its time, one interval apart; without --format, an OUT ending in .mid, .midi\n"
     "      or .smf is a MIDI file\n"},
    {kSendCommand, "send", true,
     "      sends FILE to each port at once (defaults: 256 bytes, 250 ms); P is a port's\n"
     "      name, its index from list, or a part of exactly one name (any case). Without\n"
     "      --port, to the port the window takes: the first whose name has \"Tarvin\", else\n"
     "      the first that is no loopback or software synthesizer (status 11: none is).\n"
     "      --wait waits up to SECONDS for that port, or each P, to appear (status 12:\n"
     "      it did not). A file that may be incomplete or malformed (see check's doubts)\n"
     "      is refused (status 7) unless --send-anyway is given\n"},
    {kCheckInterfaceCommand, "check-interface", false,
     "      with a cable from a MIDI interface's Out to its own In, sends test messages\n"
     "      shaped as an update's (never the bootloader's) to P at each setting (or those\n"
     "      given), reads them back from I (default: the input port named like P), says\n"
     "      per setting whether they came back intact, late, corrupted, cut or lost, and\n"
     "      recommends the fastest setting that came back intact (status 10: none did)\n"},
};

// The order here is the usage's, and that in which refusals are checked.
const CliOption kCliOptions[kCliOptionCount] = {
    {OptionId::input, "--input", nullptr, "I", OptionValues::input_port, kCheckInterfaceCommand, 0, 0,
     N_("--input is for check-interface only"), false, OptionShown::everywhere,
     "the interface's MIDI input port"},
    {OptionId::output, "--output", "-o", "OUT", OptionValues::output_file, kExportCommand, kExportCommand, 0,
     N_("-o is for export only"), false, OptionShown::everywhere,
     "where the messages go (.syx, .mid; - for standard output)"},
    {OptionId::port, "--port", nullptr, "P", OptionValues::output_port, kSendCommand | kCheckInterfaceCommand,
     kCheckInterfaceCommand, kSendCommand, N_("--port is for send and check-interface only"), false,
     OptionShown::everywhere, "MIDI output port"},
    {OptionId::wait, "--wait", nullptr, "SECONDS", OptionValues::wait_seconds, kSendCommand, 0, 0,
     N_("--wait is for send only"), false, OptionShown::everywhere, "wait this long for the port to appear"},
    {OptionId::packet, "--packet", nullptr, nullptr, OptionValues::packet_sizes,
     kExportCommand | kSendCommand | kCheckInterfaceCommand, 0, 0, nullptr, false, OptionShown::everywhere,
     "firmware bytes per message"},
    {OptionId::format, "--format", nullptr, nullptr, OptionValues::export_formats, kExportCommand, 0, 0,
     N_("--format is for export only"), false, OptionShown::everywhere, "form of the file"},
    {OptionId::interval, "--interval", nullptr, nullptr, OptionValues::intervals,
     kExportCommand | kSendCommand | kCheckInterfaceCommand, 0, 0, nullptr, false, OptionShown::everywhere,
     "milliseconds between messages"},
    {OptionId::send_anyway, "--send-anyway", nullptr, nullptr, OptionValues::none, kSendCommand, 0, 0,
     N_("--send-anyway is for send only"), false, OptionShown::everywhere,
     "send a doubtful file all the same"},
    {OptionId::json, "--json", nullptr, nullptr, OptionValues::none, kAnyCommand, 0, 0, nullptr, false,
     OptionShown::everywhere, "JSON lines on standard output, for scripts"},
    {OptionId::verbose, "--verbose", nullptr, nullptr, OptionValues::none, kAnyCommand, 0, 0, nullptr, false,
     OptionShown::everywhere, "show what the MIDI libraries say themselves"},
    {OptionId::help, "--help", "-h", nullptr, OptionValues::none, kAnyCommand, 0, 0, nullptr, true,
     OptionShown::everywhere, "show the usage"},
    {OptionId::version, "--version", nullptr, nullptr, OptionValues::none, kAnyCommand, 0, 0, nullptr, true,
     OptionShown::everywhere, "show the version"},
    {OptionId::completion_pause, "--completion-pause", nullptr, "SECONDS", OptionValues::pause_seconds,
     kSendCommand, 0, 0, nullptr, false, OptionShown::manual_page,
     "for tests only: a shorter pause after the trailer"},
    // The shells' completions ask for the values they offer here, so that the one list of
    // choices is the one the options take.
    {OptionId::choices, "--choices", nullptr, nullptr, OptionValues::settings, 0, 0, 0, nullptr, true,
     OptionShown::nowhere, "a setting's values, each with its words"},
};

const CliCommand* FindCommand(const std::string& name)
{
    for (const CliCommand& command : kCliCommands)
        if (name == command.name)
            return &command;
    return nullptr;
}

const CliOption* FindOption(const std::string& arg)
{
    for (const CliOption& option : kCliOptions)
        if (arg == option.name || (option.short_name && arg == option.short_name))
            return &option;
    return nullptr;
}

static std::vector<std::string> Values(const SettingChoice (&choices)[kChoiceCount])
{
    std::vector<std::string> values;
    for (const SettingChoice& choice : choices)
        values.push_back(std::to_string(choice.value));
    return values;
}

std::vector<std::string> ValueChoices(OptionValues values)
{
    switch (values) {
    case OptionValues::packet_sizes:
        return Values(kPacketSizeChoices);
    case OptionValues::intervals:
        return Values(kIntervalChoices);
    case OptionValues::export_formats: {
        std::vector<std::string> names;
        for (const ExportFormatChoice& choice : kExportFormats)
            names.push_back(choice.name);
        return names;
    }
    case OptionValues::pause_seconds:
        return {"0", "1", "2", "3", "4", "5"};
    case OptionValues::settings:
        return {"packet", "interval", "format"};
    default:
        return {};
    }
}

std::string Placeholder(const CliOption& option)
{
    if (option.placeholder)
        return option.placeholder;
    std::string text;
    for (const std::string& value : ValueChoices(option.values))
        text += (text.empty() ? "" : "|") + value;
    return text;
}

// "  tarvin-send send FILE [--port P ...] ...", the options of `command` alone,
// those it needs first, wrapped before the 80th column.
static std::string Synopsis(const CliCommand& command)
{
    std::vector<std::string> parts = {std::string("tarvin-send ") + command.name +
                                      (command.takes_file ? " FILE" : "")};
    const auto shown = [&](const CliOption& option) {
        return (option.commands & command.command) && option.commands != kAnyCommand &&
               option.shown == OptionShown::everywhere;
    };
    for (const CliOption& option : kCliOptions)
        if (shown(option) && (option.required & command.command)) {
            parts.push_back(std::string(option.short_name ? option.short_name : option.name) + " " +
                            Placeholder(option));
            if (option.repeated & command.command)
                parts.push_back(std::string("[") + option.name + " " + Placeholder(option) + "2 ...]");
        }
    for (const CliOption& option : kCliOptions)
        if (shown(option) && !(option.required & command.command))
            parts.push_back(std::string("[") + option.name +
                            (TakesValue(option) ? " " + Placeholder(option) : "") +
                            (option.repeated & command.command ? " ..." : "") + "]");
    std::string text = "  " + parts[0];
    size_t line_start = 0;
    for (size_t i = 1; i < parts.size(); ++i) {
        if (text.size() - line_start + 1 + parts[i].size() >= 80) {
            line_start = text.size() + 1;
            text += "\n" + std::string(19, ' ') + parts[i];
        } else
            text += " " + parts[i];
    }
    return text + "\n";
}

static std::string MakeUsageText()
{
    std::string usage = "Usage: tarvin-send COMMAND ...\n"
                        "Sends a firmware image from an Intel HEX file to a Tarvin synthesizer's bootloader\n"
                        "over MIDI, as the Tarvin Firmware Updater's window does.\n"
                        "\n";
    for (const CliCommand& command : kCliCommands)
        usage += Synopsis(command) + command.about;
    for (const CliOption& option : kCliOptions)
        if (option.own_command && option.shown == OptionShown::everywhere)
            usage += std::string("  tarvin-send ") + option.name + "\n";
    return usage + "\n"
                   "--json, with any command: standard output carries one JSON object per line, for\n"
                   "scripts; the human text goes to standard error, the exit status is the same. Each\n"
                   "object has a \"type\", the first line also \"schema\": 1 and the program's \"version\".\n"
                   "Times are whole milliseconds (members ending in _ms). By type (see man tarvin-send),\n"
                   "in order:\n"
                   "  list      backend, count, note (only when there is no port); then one a port:\n"
                   "  port      index, name, backend; then one an input port:\n"
                   "  input     index, name, backend\n"
                   "  check     file, format, length, start_address, end_address, header_bytes,\n"
                   "            checksum, signature_text, completion_pause_ms, warnings, doubts,\n"
                   "            estimates:\n"
                   "            [{packet_size, interval_ms, data_messages, messages, sending_ms,\n"
                   "            midi_cable_ok}]\n"
                   "  export    file, output, format, packet_size, interval_ms, length, messages,\n"
                   "            bytes, playing_ms (mid only), warnings\n"
                   "  start     file, length, messages, packet_size, interval_ms, sending_ms,\n"
                   "            completion_pause_ms, ports, warnings; then for each message and port:\n"
                   "  progress  port, command, message, messages, bytes, length, elapsed_ms, left_ms;\n"
                   "            at the end, one for each port:\n"
                   "  verdict   port, outcome (delivered, fell_behind, unconfirmed, cancelled,\n"
                   "            failed), status, reason, message, messages, bytes, length,\n"
                   "            pause_cut_short, elapsed_ms\n"
                   "  interface_check  output, input, settings, checking_ms; then one a setting:\n"
                   "  setting   packet_size, interval_ms, result, messages, intact, late, corrupted,\n"
                   "            cut, lost, strays, slowest_ms; at the end:\n"
                   "  recommendation  packet_size, interval_ms (null when none came back intact)\n"
                   "  error     status, message: the last line of a run that ends early; and\n"
                   "            system_reason, the system's words on a file it could not open\n"
                   "export -o - cannot be combined with --json.\n"
                   "\n"
                   "--verbose, with any command, shows what the MIDI libraries (ALSA, JACK, RtMidi)\n"
                   "say themselves; without it only this program's own lines appear. The environment\n"
                   "variable TARVIN_MIDI_VERBOSE=1 does the same here and in the window.\n"
                   "\n"
                   "Ctrl+C cancels a transfer: no trailer is sent, so the instrument keeps waiting\n"
                   "in its bootloader and the update can be started again. Once the trailer has\n"
                   "left, Ctrl+C only cuts short the pause for the instrument to finish: the\n"
                   "transfer is delivered (status 0). During send --wait, Ctrl+C ends the wait,\n"
                   "nothing sent (status 130). Under nohup, a hang-up stays ignored.\n"
                   "\n"
                   "Names from other programs (ports, files) are printed with control characters\n"
                   "escaped (\\n, \\x1b, ...); --port takes a name as printed too.\n"
                   "\n"
                   "Exit status:\n"
                   "  0    delivered (send), or done\n"
                   "  1    usage error\n"
                   "  2    file refused\n"
                   "  3    port not found or not openable\n"
                   "  4    failure while sending\n"
                   "  5    delivered, but the MIDI service fell behind near a message: one may\n"
                   "       have been lost (the instrument refuses a damaged image)\n"
                   "  6    the MIDI service is not responding (a stopped JACK server): list or\n"
                   "       send gave up after 3 s, before anything was sent\n"
                   "  7    file doubtful (it may be incomplete or malformed): nothing sent; give\n"
                   "       --send-anyway to send it all the same\n"
                   "  8    standard output could not be written (a full disk, a closed pipe); after\n"
                   "       send, the transfer was delivered\n"
                   "  9    not confirmed: all was handed over, the trailer too, but the MIDI\n"
                   "       service stopped responding at the close: whether the trailer reached\n"
                   "       the instrument is not known\n"
                   "  10   check-interface: no setting came back intact\n"
                   "  11   send without --port: no port is the instrument's or another device's\n"
                   "       (only loopbacks and software synthesizers, or none)\n"
                   "  12   send --wait: the port did not appear within SECONDS\n"
                   "  130  cancelled before the trailer\n";
}

const std::string& UsageText()
{
    static const std::string usage = MakeUsageText();
    return usage;
}
