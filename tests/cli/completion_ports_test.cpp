// Port names completed from `tarvin-send list --json` on a private JACK server: the shell
// makes of each offered word the very name, whatever bytes another program put in it.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/json_output.h"
#include "tests/cli/shell_completion.h"
#include "tests/support/instrument_process.h"
#include "tests/support/child_process.h"
#include "tests/support/jack_server.h"

using Words = std::vector<std::string>;

class CliCompletionPorts : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(jack_.Start());
        ASSERT_TRUE(instrument_.Start());
        ASSERT_TRUE(odd_.Start({"--port", kOddName}));
        const CliResult list = RunCli({"list", "--json"});
        for (const Json& port : OfType(JsonLinesOf(list.out), "port"))
            names_.push_back(port["name"]);
        std::sort(names_.begin(), names_.end());
        ASSERT_EQ(names_.size(), 2u) << list.out;
        odd_full_ = names_[0].rfind("Bench", 0) == 0 ? names_[0] : names_[1];
    }

    // Ended as asked, their clients closed: killed, they would leave the server seconds of
    // cleaning up before it stops.
    void TearDown() override
    {
        odd_.Process().Stop();
        instrument_.Process().Stop();
    }

    // A second instrument whose name holds what a shell would otherwise take for its own:
    // quotes, a dollar, a backslash and an escape sequence.
    static constexpr const char* kOddName = "Bench \"2\" it's $HOME \\ \x1b[1m";
    JackServer jack_;
    InstrumentProcess instrument_;
    InstrumentProcess odd_;
    BuildProgramsInPath path_;
    Words names_; // as list --json gives them, in order
    std::string odd_full_;
};

TEST_F(CliCompletionPorts, BashOffersEachNameQuotedAsTheWordBegan)
{
    const std::string emulated = instrument_.JackPortName();
    const std::string bare_prefix = "Tarvin\\ Bootloader\\ \\(emulated\\):";
    const struct
    {
        const char* what;
        Words words;        // as bash splits the line; the last is completed
        std::string before; // what the shell word holds before the part the reply replaces
        std::string after;  // and after it: the quote readline closes
        Words names;        // what the shell makes of each reply, in order
    } cases[] = {
        {"every port", {"tarvin-send", "send", "a.hex", "--port", ""}, "", "", names_},
        {"after =", {"tarvin-send", "send", "--port", "=", "Tar"}, "", "", {emulated}},
        {"after a colon",
         {"tarvin-send", "send", "--port", bare_prefix.substr(0, bare_prefix.size() - 1), ":", "T"},
         bare_prefix,
         "",
         {emulated}},
        {"bare, escaped", {"tarvin-send", "send", "--port", "Bench\\ \\\"2"}, "", "", {odd_full_}},
        {"in double quotes",
         {"tarvin-send", "send", "--port", "\"Bench \\\"2\\\" it's \\$HOME \\\\"},
         "\"",
         "\"",
         {odd_full_}},
        {"in single quotes", {"tarvin-send", "send", "--port", "'Bench \"2\" it"}, "'", "'", {odd_full_}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Words replies = BashCompletions(c.words);
        Words made;
        for (const std::string& reply : replies) {
            const Words words = BashWords(c.before + reply + c.after);
            EXPECT_EQ(words.size(), 1u) << reply;
            made.push_back(words.empty() ? "" : words[0]);
        }
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, c.names);
    }
}

TEST_F(CliCompletionPorts, FishOffersEachName)
{
    Words offered;
    for (const std::string& line : FishCompletions("tarvin-send send a.hex --port "))
        offered.push_back(line.substr(0, line.rfind('\t')));
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, names_);
}

TEST_F(CliCompletionPorts, ZshCompletesAUniqueStartToTheWholeName)
{
    std::string odd_shown; // as zsh's (V) shows it
    for (char c : odd_full_)
        odd_shown += c == '\x1b' ? std::string("^[") : std::string(1, c);
    const struct
    {
        const char* typed;
        std::string name;
    } cases[] = {
        {"Tarv", instrument_.JackPortName()},
        {"Bench", odd_shown},
        {"\"Bench", odd_shown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const Words words = ZshCompletedWords(std::string("tarvin-send send a.hex --port ") + c.typed);
        ASSERT_EQ(words.size(), 5u);
        EXPECT_EQ(words[4], c.name);
    }
}

// --input is completed with the input ports alone: the interface's, named with what a shell
// would take for its own, and not the outputs --port takes.
TEST(CliCompletionInputs, EachShellOffersTheInputPorts)
{
    JackServer jack;
    ASSERT_TRUE(jack.Start());
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    ChildProcess interface;
    ASSERT_TRUE(interface.Start(TARVIN_INTERFACE, {"--name", "Cable \"1\" it's $HOME"}));
    ASSERT_TRUE(interface.WaitForOutput("[interface] ready", std::chrono::seconds(20))) << interface.Output();
    BuildProgramsInPath path;
    const CliResult list = RunCli({"list", "--json"});
    Words inputs;
    for (const Json& port : OfType(JsonLinesOf(list.out), "input"))
        inputs.push_back(port["name"]);
    ASSERT_EQ(inputs.size(), 1u) << list.out;

    Words bash;
    for (const std::string& reply : BashCompletions({"tarvin-send", "check-interface", "--input", ""}))
        for (const std::string& word : BashWords(reply))
            bash.push_back(word);
    EXPECT_EQ(bash, inputs);
    Words fish;
    for (const std::string& line : FishCompletions("tarvin-send check-interface --input "))
        fish.push_back(line.substr(0, line.rfind('\t')));
    EXPECT_EQ(fish, inputs);
    const Words zsh = ZshCompletedWords("tarvin-send check-interface --input Cab");
    ASSERT_EQ(zsh.size(), 4u);
    EXPECT_EQ(zsh[3], inputs[0]);

    interface.Stop();
    instrument.Process().Stop();
}
