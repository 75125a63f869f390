// Standard output that takes nothing (a full disk): whatever a command had to say there is
// lost, and its end says so instead of success. No MIDI needed.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_run.h"

using std::chrono::seconds;

namespace {

const char kLost[] = "tarvin-send: cannot write standard output: the write failed\n";

// tarvin-send with its standard output on /dev/full.
CliResult RunOnFullDisk(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"-c", "exec \"$0\" \"$@\" >/dev/full", TARVIN_SEND};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess process;
    CliResult result;
    if (!process.Start("sh", all, true))
        return result;
    result.status = process.WaitExit(seconds(30)).value_or(-1);
    process.Kill();
    result.err = process.ErrorOutput();
    return result;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class CliUnwrittenOutput : public CliFileTest
{
};

TEST_F(CliUnwrittenOutput, EveryCommandEndsWithTheLossAndAStatus)
{
    const std::string hex = Write("example.hex", ":081000000102030405060708C4\n:00000001FF\n");
    const std::string cut = Write("cut.hex", ":081000000102030405060708C4\n");
    const std::string syx = dir_.File("example.syx");
    const struct
    {
        std::vector<std::string> args;
        int status;
        bool alone; // the loss is all standard error says
    } cases[] = {
        {{"--help"}, 8, true},
        {{"--version"}, 8, true},
        {{"--version", "--json"}, 8, false}, // the version line goes to standard error
        {{"--choices", "packet"}, 8, true},
        {{"check", hex}, 8, true},
        {{"check", hex, "--json"}, 8, false}, // the human text goes to standard error
        {{"list", "--json"}, 8, false},       // whatever the MIDI service says
        {{"export", hex, "-o", syx}, 8, true},
        {{"export", hex, "-o", syx, "--json"}, 8, false},
        // A status of the command's own stands: it says more.
        {{"send", cut, "--port", "none", "--json"}, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const CliResult r = RunOnFullDisk(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.alone)
            EXPECT_EQ(r.err, kLost);
        // Once, last.
        EXPECT_EQ(Count(r.err, kLost), 1u) << r.err;
        EXPECT_EQ(r.err.size() - r.err.rfind(kLost), sizeof kLost - 1) << r.err;
    }
    // The export's own file is written all the same.
    EXPECT_TRUE(std::filesystem::exists(syx));
}

// A command that had nothing to say there has lost nothing.
TEST_F(CliUnwrittenOutput, NothingWrittenIsNothingLost)
{
    const std::string cut = Write("cut.hex", ":081000000102030405060708C4\n");
    const struct
    {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"check", Write("refused.hex", ":010FFF0042AF\n")}, 2},
        {{"send", cut, "--port", "none"}, 7},
        {{"check", "--bogus"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliResult r = RunOnFullDisk(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_FALSE(Contains(r.err, "cannot write standard output")) << r.err;
    }
}

} // namespace
