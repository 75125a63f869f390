// export --format mid: the update as a Standard MIDI File, read back by a reader of the
// tests' own; and how the form is chosen.

#include <gtest/gtest.h>

#include "tests/cli/cli_run.h"
#include "tests/cli/json_output.h"
#include "tests/instrument/wire_text.h"
#include "tests/support/midi_file_reader.h"

static const char kExample[] = ":081000000102030405060708C4\n:00000001FF\n";

class CliExportMidiFile : public CliFileTest
{
protected:
    std::string hex_ = Write("example.hex", kExample);

    static std::vector<unsigned char> ExampleMessages()
    {
        std::vector<unsigned char> bytes = kExampleHeader;
        bytes.insert(bytes.end(), kExampleData.begin(), kExampleData.end());
        bytes.insert(bytes.end(), kExampleTrailer.begin(), kExampleTrailer.end());
        return bytes;
    }
};

TEST_F(CliExportMidiFile, EachMessageAtItsTimeOnTheSchedule)
{
    const struct
    {
        std::vector<std::string> settings;
        long long interval;
    } cases[] = {
        {{}, 250},
        {{"--interval", "150", "--packet", "64"}, 150},
        {{"--interval=500"}, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        const std::string out = dir_.File("Tarvin.mid");
        std::vector<std::string> args = {"export", hex_, "-o", out, "--format", "mid"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const CliResult r = RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const MidiFile file = ReadMidiFile(ReadFileBytes(out));
        ASSERT_EQ(file.error, "");
        EXPECT_EQ(file.format, 0);
        EXPECT_EQ(file.tracks, 1);
        // 500 ticks a quarter at 500,000 us a quarter: ticks are milliseconds.
        EXPECT_EQ(file.division, 500);
        ASSERT_EQ(file.events.size(), 5u);
        EXPECT_EQ(file.events[0].meta_type, 0x51);
        EXPECT_EQ(file.events[0].data, Bytes("07 A1 20"));
        EXPECT_EQ(file.events[0].tick, 0);
        const struct
        {
            const std::vector<unsigned char>& message;
            long long tick;
        } expected[] = {
            {kExampleHeader, 0},
            {kExampleData, c.interval},
            // The tick after the last data message finds the image exhausted.
            {kExampleTrailer, 3 * c.interval},
        };
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(file.events[i + 1].sysex, expected[i].message) << i;
            EXPECT_EQ(file.events[i + 1].tick, expected[i].tick) << i;
        }
        // One interval to the close, then the same 5 s pause as a transfer's.
        EXPECT_EQ(file.end_tick, 4 * c.interval + 5000);
        EXPECT_TRUE(Contains(r.out, "as a Standard MIDI File to " + out + ".")) << r.out;
        EXPECT_TRUE(Contains(r.out, "one every " + std::to_string(c.interval) + " ms")) << r.out;
    }
}

TEST_F(CliExportMidiFile, FormFromTheOptionOrElseTheName)
{
    const struct
    {
        const char* name;
        std::vector<std::string> format;
        bool midi_file;
    } cases[] = {
        {"a.mid", {}, true},
        {"b.MIDI", {}, true},
        {"c.syx", {}, false},
        {"d", {}, false},
        {"e.mid", {"--format", "syx"}, false},
        {"f.syx", {"--format=mid"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir_.File(c.name);
        std::vector<std::string> args = {"export", hex_, "-o", out, "--json"};
        args.insert(args.end(), c.format.begin(), c.format.end());
        const CliResult r = RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<unsigned char> bytes = ReadFileBytes(out);
        if (c.midi_file)
            EXPECT_EQ(ReadMidiFile(bytes).error, "");
        else
            EXPECT_EQ(bytes, ExampleMessages());
        const std::vector<Json> lines = JsonLinesOf(r.out);
        ASSERT_EQ(lines.size(), 1u) << r.out;
        EXPECT_EQ(lines[0]["format"], c.midi_file ? "mid" : "syx");
        EXPECT_EQ(lines[0]["bytes"], bytes.size());
        EXPECT_EQ(lines[0]["messages"], 3);
        EXPECT_EQ(lines[0]["interval_ms"], 250);
        EXPECT_EQ(lines[0].contains("playing_ms"), c.midi_file);
        if (c.midi_file)
            EXPECT_EQ(lines[0]["playing_ms"], 1000 + 5000);
    }
}

TEST_F(CliExportMidiFile, FormatMisusedIsAUsageError)
{
    const struct
    {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"export", hex_, "-o", dir_.File("x"), "--format", "smf"},
         "--format takes one of syx, mid, not \"smf\""},
        {{"export", hex_, "-o", dir_.File("x"), "--format"}, "--format needs a value"},
        {{"send", hex_, "--port", "x", "--format", "mid"}, "--format is for export only"},
        {{"check", hex_, "--format=mid"}, "--format is for export only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, "tarvin-send: " + c.error + "\n")) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.File("x")));
}
