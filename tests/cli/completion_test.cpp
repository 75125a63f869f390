// tarvin-send's completions for bash, zsh and fish: commands, options, the settings' values
// (from tarvin-send itself) and the firmware file. Port names: completion_ports_test.cpp.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "tests/cli/shell_completion.h"
#include "transfer/settings_choices.h"

using Words = std::vector<std::string>;

static Words Values(const SettingChoice (&choices)[kChoiceCount])
{
    Words values;
    for (const SettingChoice& choice : choices)
        values.push_back(std::to_string(choice.value));
    return values;
}

TEST(CliCompletion, ChoicesAreTheSettingsTheOptionsTake)
{
    const struct
    {
        const char* setting;
        const SettingChoice (&choices)[kChoiceCount];
        const char* first_line;
    } cases[] = {
        {"packet", kPacketSizeChoices, "64\t64 bytes (Quarter)"},
        {"interval", kIntervalChoices, "150\t150 ms (Fast)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const CliResult r = RunCli({"--choices", c.setting});
        EXPECT_EQ(r.status, 0) << r.err;
        Words lines = ShellOutput(TARVIN_SEND, {std::string("--choices=") + c.setting}, false);
        ASSERT_EQ(lines.size(), size_t(kChoiceCount)) << r.out;
        EXPECT_EQ(lines[0], c.first_line);
        for (int i = 0; i < kChoiceCount; ++i)
            EXPECT_EQ(lines[i].substr(0, lines[i].find('\t')), std::to_string(c.choices[i].value));
    }
    // The export's forms, by the name --format takes.
    EXPECT_EQ(ShellOutput(TARVIN_SEND, {"--choices", "format"}, false),
              (Words{"syx\tSystem Exclusive messages", "mid\tStandard MIDI File"}));
    const CliResult wrong = RunCli({"--choices", "port"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(Contains(wrong.err, "--choices takes packet, interval or format")) << wrong.err;
}

TEST(CliCompletion, BashOffersCommandsOptionsAndValues)
{
    const BuildProgramsInPath path;
    const struct
    {
        const char* what;
        Words words; // as bash splits the line; the last is completed
        Words offered;
    } cases[] = {
        {"commands", {"tarvin-send", ""}, {"list", "check", "export", "send", "check-interface"}},
        {"check-interface's options",
         {"tarvin-send", "check-interface", "--"},
         {"--json", "--verbose", "--help", "--version", "--port", "--input", "--packet", "--interval"}},
        {"no file for check-interface", {"tarvin-send", "check-interface", "--input", "x", ""}, {}},
        {"a command's start", {"tarvin-send", "--json", "e"}, {"export"}},
        {"options before a command", {"tarvin-send", "--"}, {"--json", "--verbose", "--help", "--version"}},
        {"send's options",
         {"tarvin-send", "send", "a.hex", "--"},
         {"--json", "--verbose", "--help", "--version", "--port", "--wait", "--packet", "--interval",
          "--send-anyway"}},
        {"nothing for --wait's seconds", {"tarvin-send", "send", "a.hex", "--wait", ""}, {}},
        {"export's options",
         {"tarvin-send", "export", "a.hex", "--"},
         {"--json", "--verbose", "--help", "--version", "--output", "--packet", "--interval", "--format"}},
        {"formats", {"tarvin-send", "export", "a.hex", "--format", ""}, {"syx", "mid"}},
        {"a file after --format's value", {"tarvin-send", "export", "--format", "mid", "--o"}, {"--output"}},
        {"no option of send's for check", {"tarvin-send", "check", "a.hex", "--p"}, {}},
        {"packet sizes", {"tarvin-send", "send", "a.hex", "--packet", ""}, Values(kPacketSizeChoices)},
        {"intervals", {"tarvin-send", "send", "--port", "x", "--interval", ""}, Values(kIntervalChoices)},
        {"an interval's start, after =", {"tarvin-send", "send", "a.hex", "--interval", "=", "5"}, {"500"}},
        {"a value no choice begins with", {"tarvin-send", "export", "a.hex", "--packet", "9"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BashCompletions(c.words), c.offered);
    }
}

TEST(CliCompletion, BashOffersHexFilesForTheFirmwareFileOnly)
{
    const BuildProgramsInPath path;
    TempDir dir;
    for (const char* name : {"Tarvin.hex", "OLD.HEX", "notes.txt", "Tarvin.syx", "Tarvin.mid"})
        ASSERT_FALSE(dir.Write(name, "").empty());
    ASSERT_EQ(mkdir(dir.File("images").c_str(), 0700), 0);

    const struct
    {
        const char* what;
        Words words;
        Words offered; // in any order
    } cases[] = {
        {"check's file", {"tarvin-send", "check", ""}, {"OLD.HEX", "Tarvin.hex", "images"}},
        {"after send's options", {"tarvin-send", "send", "--port", "x", "T"}, {"Tarvin.hex"}},
        {"nothing once the file is given", {"tarvin-send", "send", "Tarvin.hex", ""}, {}},
        {"no file for list", {"tarvin-send", "list", ""}, {}},
        {"export's output",
         {"tarvin-send", "export", "Tarvin.hex", "-o", ""},
         {"Tarvin.syx", "Tarvin.mid", "images", "-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Words offered = BashCompletions(c.words, dir.Path());
        Words expected = c.offered;
        std::sort(offered.begin(), offered.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(offered, expected);
    }
}

TEST(CliCompletion, FishOffersCommandsAndValuesWithTheirWords)
{
    const BuildProgramsInPath path;
    const struct
    {
        const char* line;
        Words offered;
    } cases[] = {
        {"tarvin-send ",
         {"check\tWhether a file can be sent, and what would go out",
          "check-interface\tCheck a MIDI interface through a cable from its Out to its In",
          "export\tWrite the messages of a transfer to a file", "list\tMIDI ports, index and name",
          "send\tSend a firmware file to instruments"}},
        {"tarvin-send send a.hex --packet ",
         {"64\t64 bytes (Quarter)", "128\t128 bytes (Half)", "256\t256 bytes (Normal)"}},
        {"tarvin-send send a.hex --interval=5", {"--interval=500\t500 ms (Slow)"}},
        {"tarvin-send check a.hex --p", {}},
        {"tarvin-send export a.hex --format ", {"mid\tStandard MIDI File", "syx\tSystem Exclusive messages"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FishCompletions(c.line), c.offered);
    }
}

TEST(CliCompletion, ZshListsCommandsAndValuesWithTheirWords)
{
    const BuildProgramsInPath path;
    const struct
    {
        const char* line;
        Words listed; // each a line of the listing: the value, spaces, "-- " and its words
    } cases[] = {
        {"tarvin-send ",
         {"check +-- whether a file can be sent, and what would go out",
          "list +-- MIDI ports, index and name", "export +-- write the messages of a transfer to a file",
          "send +-- send a firmware file to instruments"}},
        {"tarvin-send send a.hex --packet ",
         {"64 +-- 64 bytes \\(Quarter\\)", "128 +-- 128 bytes \\(Half\\)", "256 +-- 256 bytes \\(Normal\\)"}},
        {"tarvin-send send a.hex --",
         {"--port +-- MIDI output port", "--send-anyway +-- send a doubtful file"}},
        {"tarvin-send export a.hex --format=",
         {"mid +-- Standard MIDI File", "syx +-- System Exclusive messages"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string screen = ZshScreen(c.line);
        for (const std::string& listed : c.listed)
            EXPECT_TRUE(std::regex_search(screen, std::regex("(^|\n)" + listed))) << listed << " in\n"
                                                                                  << screen;
    }
    // A value that one choice alone begins with is completed in place.
    EXPECT_EQ(ZshCompletedWords("tarvin-send send a.hex --interval=5"),
              (Words{"tarvin-send", "send", "a.hex", "--interval=500"}));
}

TEST(CliCompletion, EveryScriptParses)
{
    const struct
    {
        const char* shell;
        const char* script;
    } cases[] = {
        {"bash", "tarvin-send.bash"},
        {"zsh", "_tarvin-send"},
        {"fish", "tarvin-send.fish"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shell);
        ShellOutput(c.shell, {"-n", kCompletionFolder + "/" + c.script}, false);
    }
}
