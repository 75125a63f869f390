// The shell completions and the manual page against tarvin-send's table of options: each
// offers every option of each command, and none the table does not give that command.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

#include "cli/option_table.h"
#include "tests/cli/shell_completion.h"

using Words = std::vector<std::string>;

static const std::string kManualPage = TARVIN_SOURCE_DIR "/packaging/tarvin-send.1";

static bool Has(const Words& words, const std::string& word)
{
    return std::find(words.begin(), words.end(), word) != words.end();
}

// What `where` says against the table: each option of `expected` whose name `offered`
// lacks (`either_form`: or its short form), and each offered name no option of it has.
static Words Disagreements(const std::string& where, const std::vector<const CliOption*>& expected,
                           const Words& offered, bool either_form)
{
    Words said;
    for (const CliOption* option : expected)
        if (!Has(offered, option->name) &&
            !(either_form && option->short_name && Has(offered, option->short_name)))
            said.push_back(where + " lacks " + option->name);
    for (const std::string& name : offered)
        if (std::find(expected.begin(), expected.end(), FindOption(name)) == expected.end())
            said.push_back(where + " offers " + name +
                           (FindOption(name) ? ", not one of its options" : ", no option"));
    return said;
}

// The table's options that `command` takes (0: before any command, those of every command),
// of those everyone is told of; `own` leaves out those of every command.
static std::vector<const CliOption*> OptionsOf(CommandSet command, bool own)
{
    std::vector<const CliOption*> options;
    for (const CliOption& option : kCliOptions)
        if (option.shown == OptionShown::everywhere &&
            (command ? (option.commands & command) && !(own && option.commands == kAnyCommand)
                     : option.commands == kAnyCommand))
            options.push_back(&option);
    return options;
}

// The options `shell` offers, from the completion in `scripts`, for "-" after `line`.
static Words OptionsOffered(const std::string& shell, const std::string& scripts, const Words& line)
{
    Words words = line;
    words.push_back("-");
    if (shell == "bash")
        return BashCompletions(words, "/", scripts);
    Words offered;
    std::string typed;
    for (const std::string& word : words)
        typed += (typed.empty() ? "" : " ") + word;
    if (shell == "fish") {
        for (const std::string& item : FishCompletions(typed, scripts))
            offered.push_back(item.substr(0, item.find('\t')));
        return offered;
    }
    // zsh lists each option as its names, then " -- " and its words.
    std::string screen = ZshScreen(typed, "\x05\x15", scripts);
    screen = screen.substr(0, screen.find("TAB-DONE"));
    const std::regex listed("(^|\n)(-[^\n]*?) -- ");
    for (auto m = std::sregex_iterator(screen.begin(), screen.end(), listed); m != std::sregex_iterator();
         ++m) {
        std::istringstream names((*m)[2].str());
        for (std::string name; names >> name;)
            if (!Has(offered, name))
                offered.push_back(name);
    }
    return offered;
}

// Before a command, and after each.
static Words CompletionDisagreements(const std::string& shell, const std::string& scripts)
{
    Words said = Disagreements(shell + " before a command", OptionsOf(0, false),
                               OptionsOffered(shell, scripts, {"tarvin-send"}), false);
    for (const CliCommand& command : kCliCommands) {
        Words line = {"tarvin-send", command.name};
        if (command.takes_file)
            line.push_back("a.hex");
        for (const std::string& one :
             Disagreements(shell + ", " + command.name, OptionsOf(command.command, false),
                           OptionsOffered(shell, scripts, line), false))
            said.push_back(one);
    }
    // bash finds the command among the words itself: past every option's value.
    if (shell == "bash") {
        Words commands;
        for (const CliCommand& command : kCliCommands)
            commands.push_back(command.name);
        for (const CliOption& option : kCliOptions)
            if (TakesValue(option) && option.shown != OptionShown::nowhere &&
                BashCompletions({"tarvin-send", option.name, "v", ""}, "/", scripts) != commands)
                said.push_back(std::string("bash takes ") + option.name + "'s value for the command");
    }
    return said;
}

// The option names (long and short) of a line of the page.
static Words OptionNames(std::string line)
{
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    Words names;
    const std::regex name(R"((^|[\s"\[])(--?[a-z][a-z-]*))");
    for (auto m = std::sregex_iterator(line.begin(), line.end(), name); m != std::sregex_iterator(); ++m)
        names.push_back((*m)[2].str());
    return names;
}

// OPTIONS describes every option the page may tell of; SYNOPSIS shows each command with its own.
static Words ManualDisagreements(const std::string& page)
{
    const auto section = [&](const std::string& heading) {
        const size_t start = page.find("\n.SH " + heading + "\n");
        if (start == std::string::npos)
            return std::string();
        return page.substr(start + 1, page.find("\n.SH ", start + 1) - start);
    };
    Words described;
    std::istringstream options(section("OPTIONS"));
    for (std::string line; std::getline(options, line);)
        if (line == ".TP" && std::getline(options, line))
            for (const std::string& name : OptionNames(line))
                described.push_back(name);
    std::vector<const CliOption*> documented;
    for (const CliOption& option : kCliOptions)
        if (option.shown != OptionShown::nowhere)
            documented.push_back(&option);
    Words said = Disagreements("the manual's OPTIONS", documented, described, false);

    // One block a form of the command line, between .br lines: ".B tarvin-send COMMAND" and its options.
    std::map<std::string, Words> synopsis;
    std::istringstream lines(section("SYNOPSIS"));
    std::string command;
    for (std::string line; std::getline(lines, line);) {
        if (line == ".br")
            command.clear();
        else if (std::smatch m; std::regex_match(line, m, std::regex(R"(\.B tarvin-send ([a-z-]+))")))
            synopsis[command = m[1]];
        else if (!command.empty())
            for (const std::string& name : OptionNames(line))
                synopsis[command].push_back(name);
    }
    for (const CliCommand& one : kCliCommands) {
        if (!synopsis.count(one.name))
            said.push_back(std::string("the manual's SYNOPSIS lacks ") + one.name);
        else
            for (const std::string& disagreement :
                 Disagreements(std::string("the manual's SYNOPSIS, ") + one.name,
                               OptionsOf(one.command, true), synopsis[one.name], true))
                said.push_back(disagreement);
    }
    return said;
}

TEST(CliOptionTable, CompletionsOfferEachCommandsOptionsAndNoOthers)
{
    const BuildProgramsInPath path;
    for (const char* shell : {"bash", "zsh", "fish"}) {
        SCOPED_TRACE(shell);
        EXPECT_EQ(CompletionDisagreements(shell, kCompletionFolder), Words{});
    }
}

TEST(CliOptionTable, ManualPageDescribesEveryOptionAndShowsEachCommandsOwn)
{
    const std::string page = ReadFileText(kManualPage);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(ManualDisagreements(page), Words{});
}

// The checks themselves: copies of the scripts and the page, each with one option taken out
// or one put in.
TEST(CliOptionTable, ChecksSayWhatAScriptOrThePageLacksOrAdds)
{
    const BuildProgramsInPath path;
    const struct
    {
        const char* file;
        const char* shell; // nullptr: the manual page
        std::string from, to;
        Words said;
    } cases[] = {
        {"tarvin-send.bash", "bash", " --send-anyway\" ;;", "\" ;;", {"bash, send lacks --send-anyway"}},
        {"tarvin-send.bash",
         "bash",
         "check-interface) options+=\" --port",
         "check-interface) options+=\" --format --port",
         {"bash, check-interface offers --format, not one of its options"}},
        {"tarvin-send.bash",
         "bash",
         "--format | --completion-pause) ((i++))",
         "--completion-pause) ((i++))",
         {"bash takes --format's value for the command"}},
        {"_tarvin-send",
         "zsh",
         "            '--send-anyway[send a doubtful file all the same]' \\\n",
         "",
         {"zsh, send lacks --send-anyway"}},
        {"tarvin-send.fish",
         "fish",
         "seen_subcommand_from send check-interface' -l port",
         "seen_subcommand_from send check-interface list' -l port",
         {"fish, list offers --port, not one of its options"}},
        {"tarvin-send.bash",
         "bash",
         "export) options+=\" -o",
         "export) options+=\" --quiet -o",
         {"bash, export offers --quiet, no option"}},
        {"tarvin-send.1",
         nullptr,
         ".TP\n.B \\-\\-send\\-anyway\n",
         "",
         {"the manual's OPTIONS lacks --send-anyway"}},
        {"tarvin-send.1",
         nullptr,
         ".RB [ \\-\\-input\n.IR I ]\n",
         "",
         {"the manual's SYNOPSIS, check-interface lacks --input"}},
        {"tarvin-send.1",
         nullptr,
         ".RB [ \\-\\-send\\-anyway ]\n",
         ".RB [ \\-\\-send\\-anyway ]\n.RB [ \\-\\-quiet ]\n",
         {"the manual's SYNOPSIS, send offers --quiet, no option"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const TempDir copies;
        for (const char* name : {"tarvin-send.bash", "_tarvin-send", "tarvin-send.fish"})
            ASSERT_FALSE(copies.Write(name, ReadFileText(kCompletionFolder + "/" + name)).empty());
        std::string text = ReadFileText(c.shell ? kCompletionFolder + "/" + c.file : kManualPage);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        ASSERT_FALSE(copies.Write(c.file, text).empty());
        EXPECT_EQ(c.shell ? CompletionDisagreements(c.shell, copies.Path()) : ManualDisagreements(text),
                  c.said);
    }
}
