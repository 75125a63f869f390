#include "cli/options.h"

#include "cli/exit_status.h"
#include "transfer/export_format.h"
#include "text/translation.h"

const char kUsageText[] =
    "Usage: tarvin-send COMMAND ...\n"
    "Sends a firmware image from an Intel HEX file to a Tarvin synthesizer's bootloader\n"
    "over MIDI, as the Tarvin Firmware Updater's window does.\n"
    "\n"
    "  tarvin-send list\n"
    "      MIDI output ports: index, then the whole name as --port accepts it\n"
    "  tarvin-send check FILE\n"
    "      whether FILE can be sent, and what would go out\n"
    "  tarvin-send export FILE -o OUT [--packet 64|128|256] [--format syx|mid]\n"
    "                   [--interval 150|250|500]\n"
    "      writes the System Exclusive messages of a transfer to OUT, a new or regular\n"
    "      file (through a symbolic link too), or to standard output with -o -: one\n"
    "      after another (syx), or as a Standard MIDI File (mid) with each message at\n"
    "      its time, one interval apart; without --format, an OUT ending in .mid, .midi\n"
    "      or .smf is a MIDI file\n"
    "  tarvin-send send FILE --port P [--port P2 ...] [--packet 64|128|256]\n"
    "                   [--interval 150|250|500] [--send-anyway]\n"
    "      sends FILE to each port at once (defaults: 256 bytes, 250 ms); P is a port's\n"
    "      name, its index from list, or a part of exactly one name (any case). A file\n"
    "      that may be incomplete or malformed (see check's doubts) is refused (status 7)\n"
    "      unless --send-anyway is given\n"
    "  tarvin-send check-interface --port P [--input I] [--packet 64|128|256]\n"
    "                   [--interval 150|250|500]\n"
    "      with a cable from a MIDI interface's Out to its own In, sends test messages\n"
    "      shaped as an update's (never the bootloader's) to P at each setting (or those\n"
    "      given), reads them back from I (default: the input port named like P), says\n"
    "      per setting whether they came back intact, late, corrupted, cut or lost, and\n"
    "      recommends the fastest setting that came back intact (status 9: none did)\n"
    "  tarvin-send --help\n"
    "  tarvin-send --version\n"
    "\n"
    "--json, with any command: standard output carries one JSON object per line, for\n"
    "scripts; the human text goes to standard error, the exit status is the same. Each\n"
    "object has a \"type\", the first line also \"schema\": 1 and the program's \"version\".\n"
    "Times are whole milliseconds (members ending in _ms). By type (see man tarvin-send),\n"
    "in order:\n"
    "  list      backend, count, note (only when there is no port); then one a port:\n"
    "  port      index, name, backend\n"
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
    "transfer is delivered (status 0). Under nohup, a hang-up stays ignored.\n"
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
    "  130  cancelled before the trailer\n";

static int Choice(const std::string& option, const std::string& value,
                  const SettingChoice (&choices)[kChoiceCount])
{
    for (const SettingChoice& choice : choices)
        if (value == std::to_string(choice.value))
            return choice.value;
    throw CommandError(EXIT_USAGE, FormatText(Tr(N_("%s takes one of %s, not \"%s\"")),
                                              {option, ChoiceValues(choices, ", "), value}));
}

static int PauseSeconds(const std::string& option, const std::string& value)
{
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '5')
        return value[0] - '0';
    throw CommandError(EXIT_USAGE, FormatText(Tr(N_("%s takes one of %s, not \"%s\"")),
                                              {option, "0, 1, 2, 3, 4, 5", value}));
}

static std::string FormatName(const std::string& option, const std::string& value)
{
    if (ExportFormatNamed(value))
        return value;
    std::string names;
    for (const ExportFormatChoice& choice : kExportFormats)
        names += (names.empty() ? "" : ", ") + std::string(choice.name);
    throw CommandError(EXIT_USAGE,
                       FormatText(Tr(N_("%s takes one of %s, not \"%s\"")), {option, names, value}));
}

static bool TakesValue(const std::string& arg)
{
    return arg == "-o" || arg == "--output" || arg == "--port" || arg == "--packet" || arg == "--interval" ||
           arg == "--format" || arg == "--input" || arg == "--completion-pause";
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    std::vector<std::string> words;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            options.command = "help";
            return options;
        }
        if (arg == "--version") {
            options.command = "version";
            return options;
        }
        // Left out of the usage: the shell completions ask for the values they offer here, so
        // that the one list of choices is the one the options take.
        if (arg == "--choices" || arg.rfind("--choices=", 0) == 0) {
            const bool inline_value = arg.size() > 9;
            if (!inline_value && i + 1 >= argc)
                throw CommandError(EXIT_USAGE, "--choices needs a value");
            options.choices = inline_value ? arg.substr(10) : argv[++i];
            if (options.choices != "packet" && options.choices != "interval" && options.choices != "format")
                throw CommandError(EXIT_USAGE, "--choices takes packet, interval or format, not \"" +
                                                   options.choices + "\"");
            options.command = "choices";
            return options;
        }
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (arg == "--json") {
            options.json = true;
            continue;
        }
        if (arg == "--send-anyway") {
            options.send_anyway = true;
            continue;
        }
        std::string value;
        bool inline_value = false;
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inline_value = true;
        }
        if (!TakesValue(arg))
            throw CommandError(EXIT_USAGE, FormatText(Tr(N_("unknown option %s")), {arg}));
        if (!inline_value) {
            if (i + 1 >= argc)
                throw CommandError(EXIT_USAGE, FormatText(Tr(N_("%s needs a value")), {arg}));
            value = argv[++i];
        }
        if (arg == "-o" || arg == "--output")
            options.output = value;
        else if (arg == "--port")
            options.ports.push_back(value);
        else if (arg == "--packet") {
            options.packet_size = Choice(arg, value, kPacketSizeChoices);
            options.packet_given = true;
        } else if (arg == "--interval") {
            options.interval_ms = Choice(arg, value, kIntervalChoices);
            options.interval_given = true;
        } else if (arg == "--input")
            options.input = value;
        else if (arg == "--format")
            options.format = FormatName(arg, value);
        else
            options.completion_pause_seconds = PauseSeconds(arg, value);
    }
    if (words.empty())
        throw CommandError(EXIT_USAGE, Tr(N_("no command given")));
    options.command = words[0];
    const bool needs_file =
        options.command == "check" || options.command == "export" || options.command == "send";
    const bool check_interface = options.command == "check-interface";
    if (options.command != "list" && !check_interface && !needs_file)
        throw CommandError(EXIT_USAGE, FormatText(Tr(N_("unknown command \"%s\"")), {options.command}));
    const size_t expected = needs_file ? 2 : 1;
    if (words.size() < expected)
        throw CommandError(EXIT_USAGE, FormatText(Tr(N_("%s needs a FILE")), {options.command}));
    if (words.size() > expected)
        throw CommandError(EXIT_USAGE, FormatText(Tr(N_("unexpected argument \"%s\"")), {words[expected]}));
    if (needs_file)
        options.file = words[1];
    if (options.command == "export" && options.output.empty())
        throw CommandError(EXIT_USAGE, Tr(N_("export needs -o OUT")));
    if (options.command == "send" && options.ports.empty())
        throw CommandError(EXIT_USAGE, Tr(N_("send needs --port P")));
    if (check_interface && options.ports.size() != 1)
        throw CommandError(EXIT_USAGE, Tr(N_("check-interface needs one --port P")));
    const bool output_allowed = options.command == "export";
    const bool port_allowed = options.command == "send" || check_interface;
    if (!check_interface && !options.input.empty())
        throw CommandError(EXIT_USAGE, Tr(N_("--input is for check-interface only")));
    if (!output_allowed && !options.output.empty())
        throw CommandError(EXIT_USAGE, Tr(N_("-o is for export only")));
    if (!port_allowed && !options.ports.empty())
        throw CommandError(EXIT_USAGE, Tr(N_("--port is for send and check-interface only")));
    if (!output_allowed && !options.format.empty())
        throw CommandError(EXIT_USAGE, Tr(N_("--format is for export only")));
    if (options.command != "send" && options.send_anyway)
        throw CommandError(EXIT_USAGE, Tr(N_("--send-anyway is for send only")));
    if (options.json && options.output == "-")
        throw CommandError(EXIT_USAGE,
                           Tr(N_("--json and -o - both want standard output; give export a file")));
    return options;
}

bool JsonAsked(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            return false;
        if (arg == "--json")
            return true;
        // Skip an option's value, which may itself be "--json".
        if (TakesValue(arg))
            ++i;
    }
    return false;
}
