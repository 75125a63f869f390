/*
 * Turns the argument list into an Options in one pass from left to right: each option is looked up
 * in the table and stored as it comes, other words are set aside, and only after the last argument
 * are the command, its FILE and the combinations checked. Help, version and choices requests
 * return from inside the pass, so nothing after them is read and those final checks don't run.
 * What can't be accepted is thrown as a CommandError with EXIT_USAGE. JsonAsked is a separate scan
 * that refuses nothing, usable when the parse itself fails.
 */
#include "cli/options.h"

#include <algorithm>

#include "cli/exit_status.h"
#include "cli/option_table.h"
#include "text/translation.h"

// `value`, when it is one of the option's choices.
static const std::string& Choice(const CliOption& option, const std::string& value)
{
    const std::vector<std::string> choices = ValueChoices(option.values);
    std::string names;
    for (const std::string& choice : choices) {
        // Hands back the caller's string, not `choice`, which dies with the local vector on
        // return.
        if (value == choice)
            return value;
        names += (names.empty() ? "" : ", ") + choice;
    }
    throw CommandError(EXIT_USAGE,
                       FormatText(Tr(N_("%s takes one of %s, not \"%s\"")), {option.name, names, value}));
}

// Whether the command line gave `id` a value, or the flag.
static bool Given(const Options& options, OptionId id)
{
    // CheckCommandLine relies on this for options whose table row has an `elsewhere` text. Such an
    // option needs a case here: the default answers "not given", and its refusal would never be
    // thrown.
    switch (id) {
    case OptionId::input:
        return !options.input.empty();
    case OptionId::output:
        return !options.output.empty();
    case OptionId::port:
        return !options.ports.empty();
    case OptionId::wait:
        return options.wait_seconds >= 0;
    case OptionId::format:
        return !options.format.empty();
    case OptionId::send_anyway:
        return options.send_anyway;
    default:
        return false;
    }
}

// The completions ask for --choices alone, so its answer is the whole run: read at once.
static Options ChoicesOptions(Options options, const std::string& value)
{
    options.choices = value;
    const std::vector<std::string> settings = ValueChoices(OptionValues::settings);
    if (std::find(settings.begin(), settings.end(), value) == settings.end())
        throw CommandError(EXIT_USAGE, "--choices takes packet, interval or format, not \"" + value + "\"");
    options.command = "choices";
    return options;
}

// --wait's value: whole seconds, digits alone.
static int WaitSeconds(const std::string& value)
{
    long long seconds = -1;
    // Six digits are enough for 86400 and can't overflow the conversion. Other text leaves -1, so
    // it fails the range check below with the same message: "abc" stays -1, "90000" converts but
    // is over the limit, and "0000005" is refused for its length.
    if (!value.empty() && value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos)
        seconds = std::stoll(value);
    if (seconds < 1 || seconds > kMaxWaitSeconds)
        throw CommandError(EXIT_USAGE,
                           FormatText(Tr(N_("--wait takes whole seconds from 1 to %s, not \"%s\"")),
                                      {std::to_string(kMaxWaitSeconds), value}));
    return int(seconds);
}

// Takes `value` into `options` for `option`, checked against its choices.
static void TakeValue(Options& options, const CliOption& option, const std::string& value)
{
    // Ports add up in the order given; for the others a later value replaces an earlier one.
    // Choice throws before std::stoi runs, so only a listed choice is ever converted.
    switch (option.id) {
    case OptionId::output:
        options.output = value;
        break;
    case OptionId::port:
        options.ports.push_back(value);
        break;
    case OptionId::input:
        options.input = value;
        break;
    case OptionId::wait:
        options.wait_seconds = WaitSeconds(value);
        break;
    case OptionId::packet:
        options.packet_size = std::stoi(Choice(option, value));
        options.packet_given = true;
        break;
    case OptionId::interval:
        options.interval_ms = std::stoi(Choice(option, value));
        options.interval_given = true;
        break;
    case OptionId::format:
        options.format = Choice(option, value);
        break;
    default:
        // Flags and --choices are dealt with before TakeValue is called, which leaves the
        // completion pause. A new option with a value needs its own case, or it would land here.
        options.completion_pause_seconds = std::stoi(Choice(option, value));
        break;
    }
}

// The command and its FILE from the words that are no option's, then what it needs and
// refuses.
static void CheckCommandLine(Options& options, const std::vector<std::string>& words)
{
    if (words.empty())
        throw CommandError(EXIT_USAGE, Tr(N_("no command given")));
    options.command = words[0];
    const CliCommand* command = FindCommand(options.command);
    if (!command)
        throw CommandError(EXIT_USAGE, FormatText(Tr(N_("unknown command \"%s\"")), {options.command}));
    // The count includes the command word, so words[expected] is the first one too many: for a
    // command without a FILE, "list a" has expected 1 and names "a".
    const size_t expected = command->takes_file ? 2 : 1;
    if (words.size() < expected)
        throw CommandError(EXIT_USAGE, FormatText(Tr(N_("%s needs a FILE")), {options.command}));
    if (words.size() > expected)
        throw CommandError(EXIT_USAGE, FormatText(Tr(N_("unexpected argument \"%s\"")), {words[expected]}));
    if (command->takes_file)
        options.file = words[1];
    if (command->command == kExportCommand && options.output.empty())
        throw CommandError(EXIT_USAGE, Tr(N_("export needs -o OUT")));
    if (command->command == kCheckInterfaceCommand && options.ports.size() != 1)
        throw CommandError(EXIT_USAGE, Tr(N_("check-interface needs one --port P")));
    // Runs in table order, so the first misplaced option is the one reported. A null `elsewhere`
    // lets the option pass unused.
    for (const CliOption& option : kCliOptions)
        if (option.elsewhere && !(option.commands & command->command) && Given(options, option.id))
            throw CommandError(EXIT_USAGE, Tr(option.elsewhere));
    if (options.json && options.output == "-")
        throw CommandError(EXIT_USAGE,
                           Tr(N_("--json and -o - both want standard output; give export a file")));
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    std::vector<std::string> words;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" or an empty argument is a word, and so is everything after "--", dashes or
        // not.
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        std::string value;
        bool inline_value = false;
        // Only long options split, and at the first "=": "--port=a=b" gives the value "a=b", while
        // "-o=x" is looked up whole.
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inline_value = true;
        }
        const CliOption* option = FindOption(arg);
        if (!option || (inline_value && !TakesValue(*option)))
            throw CommandError(EXIT_USAGE, FormatText(Tr(N_("unknown option %s")), {arg}));
        // An error in an earlier argument has already been thrown by now; later ones are never
        // looked at.
        if (option->id == OptionId::help || option->id == OptionId::version) {
            options.command = option->id == OptionId::help ? "help" : "version";
            return options;
        }
        if (!TakesValue(*option)) {
            if (option->id == OptionId::verbose)
                options.verbose = true;
            else if (option->id == OptionId::json)
                options.json = true;
            else
                options.send_anyway = true;
            continue;
        }
        if (!inline_value) {
            if (i + 1 >= argc)
                throw CommandError(EXIT_USAGE, option->id == OptionId::choices
                                                   ? "--choices needs a value"
                                                   : FormatText(Tr(N_("%s needs a value")), {arg}));
            // The next argument is taken whatever it looks like, which lets "-o -" work and makes
            // "--port --json" name a port. JsonAsked skips values to agree with this.
            value = argv[++i];
        }
        if (option->id == OptionId::choices)
            return ChoicesOptions(options, value);
        TakeValue(options, *option, value);
    }
    // Waits for the whole line because options may stand before or after the command they belong
    // to.
    CheckCommandLine(options, words);
    return options;
}

bool JsonAsked(int argc, char** argv)
{
    // Unknown options are passed over, since ParseOptions is what reports them. A "--" that is an
    // option's value is skipped too and doesn't end the scan.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            return false;
        if (arg == "--json")
            return true;
        // Skip an option's value, which may itself be "--json"; --choices is asked alone.
        if (const CliOption* option = FindOption(arg);
            option && TakesValue(*option) && option->id != OptionId::choices)
            ++i;
    }
    return false;
}
