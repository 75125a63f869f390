#pragma once

#include <string>
#include <vector>

// tarvin-send's commands and options, each said once here. The parser and the usage read
// these tables; tests hold the shell completions and the manual page to them.

// A set of commands, one bit each.
using CommandSet = unsigned;
enum : CommandSet
{
    kListCommand = 1u << 0,
    kCheckCommand = 1u << 1,
    kExportCommand = 1u << 2,
    kSendCommand = 1u << 3,
    kCheckInterfaceCommand = 1u << 4,
    kAnyCommand = kListCommand | kCheckCommand | kExportCommand | kSendCommand | kCheckInterfaceCommand,
};

struct CliCommand
{
    CommandSet command;
    const char* name;
    bool takes_file;
    const char* about; // the usage's lines under the command's own, each indented
};

inline constexpr int kCliCommandCount = 5;
extern const CliCommand kCliCommands[kCliCommandCount];

// Null for a word that names no command.
const CliCommand* FindCommand(const std::string& name);

enum class OptionId
{
    input,
    output,
    port,
    wait,
    packet,
    format,
    interval,
    send_anyway,
    json,
    verbose,
    help,
    version,
    completion_pause,
    choices,
};

// What an option's value is, and where the choices come from when there are some.
enum class OptionValues
{
    none,           // a flag
    output_file,    // a file name, or "-"
    output_port,    // an output port, as send matches it
    input_port,     // an input port, as check-interface matches it
    packet_sizes,   // kPacketSizeChoices
    intervals,      // kIntervalChoices
    export_formats, // kExportFormats
    pause_seconds,  // 0 to 5
    wait_seconds,   // whole seconds, 1 to kMaxWaitSeconds: none offered
    settings,       // the settings whose choices --choices gives
};

// Who is told of an option.
enum class OptionShown
{
    everywhere,  // the usage, the manual page and the completions
    manual_page, // for tests only: the manual page alone says so
    nowhere,     // the completions' own question
};

struct CliOption
{
    OptionId id;
    const char* name;
    const char* short_name;  // nullptr: none
    const char* placeholder; // the usage's word for the value; nullptr: its choices, or no value
    OptionValues values;
    CommandSet commands; // the commands it is for
    CommandSet required; // of those, the ones that need it
    CommandSet repeated; // and the ones that take it more than once
    // Given to another command: N_() text, the refusal; nullptr: that command lets it pass.
    const char* elsewhere;
    // --help, --version: a command of its own, wherever it comes on the line.
    bool own_command;
    OptionShown shown;
    const char* help; // in the completions' words
};

// In the order the usage names them.
inline constexpr int kCliOptionCount = 14;
extern const CliOption kCliOptions[kCliOptionCount];

// The option `arg` names (long or short form); null for none.
const CliOption* FindOption(const std::string& arg);

inline bool TakesValue(const CliOption& option)
{
    return option.values != OptionValues::none;
}

// The longest --wait: a day, far past any bench's.
inline constexpr int kMaxWaitSeconds = 86400;

// The values an option takes when they are a few; empty for any.
std::vector<std::string> ValueChoices(OptionValues values);

// What the usage shows for the value: the placeholder, or the choices ("64|128|256").
std::string Placeholder(const CliOption& option);

// The usage: each command with its options, then what holds for all of them.
const std::string& UsageText();
