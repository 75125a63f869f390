// check, export and the command line itself: no MIDI needed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "firmware/hex_loader.h"
#include "firmware/load_status.h"
#include "cli/option_table.h"
#include "cli/options.h"
#include "transfer/settings_choices.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/json_output.h"
#include "tests/firmware/refused_files.h"
#include "tests/instrument/wire_text.h"
#include "tests/support/files.h"
#include "tests/support/hex_text.h"
#include "tests/support/scoped_env.h"
#include "product_version.h"

using std::chrono::seconds;

static const std::string kExampleFile = ":081000000102030405060708C4\n:00000001FF\n";

class CliFiles : public CliFileTest
{
protected:
    // The largest image, 0x1000 to 0xFCFD.
    std::string Largest(const std::string& signature_line = "")
    {
        std::vector<unsigned char> bytes(FIRMWARE_MAX_LENGTH);
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<unsigned char>(k * 7);
        return Write("largest.hex", HexFileText(signature_line, bytes));
    }
};

TEST_F(CliFiles, CheckDescribesTheImageAndEachSetting)
{
    const CliResult r = RunCli({"check", Largest("ORVANE-TARVIN-01 Tarvin 1.2 beta")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* line : {
             "Format:        Intel HEX\n",
             "Length:        60670 bytes\n",
             "Send range:    0x1000 to 0xFCFD\n",
             "Header bytes:  0x0E 0x15\n",
             "Signature text: Tarvin 1.2 beta\n",
             // The window's estimates, (D + 3) x interval: 951, 477 and 240 steps.
             "then 5 s for the instrument to finish:\n",
             "64      948            about 2 min 23 s   about 3 min 58 s   about 7 min 56 s\n",
             "128     474            about 1 min 12 s   about 1 min 59 s   about 3 min 59 s\n",
             "256     237            about 36 s *       about 1 min 0 s    about 2 min 0 s\n",
             "* USB only: too fast for a 5-pin MIDI cable.\n",
         })
        EXPECT_TRUE(Contains(r.out, line)) << line << "\n" << r.out;
}

TEST_F(CliFiles, CheckOfTheWorkedExample)
{
    const CliResult r = RunCli({"check", Write("example.hex", kExampleFile)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "Length:        8 bytes\nSend range:    0x1000 to 0x1007\n"
                                "Header bytes:  0x03 0x04\nChecksum:      0xFFDE\n"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "Signature text:"));
    // Nothing of the loader's own console.
    EXPECT_FALSE(Contains(r.out, "Loaded 8 bytes.")) << r.out;
}

// 1000 bytes from 0x1000 in 16-byte records, an end-of-file record after the 3rd.
static std::string CutByItsEnd()
{
    std::vector<unsigned char> bytes(1000);
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<unsigned char>(k * 13 + 1);
    std::string text = HexFileText("", bytes);
    size_t third = 0;
    for (int i = 0; i < 3; ++i)
        third = text.find('\n', third) + 1;
    return text.insert(third, ":00000001FF\n");
}

// A file that may be incomplete or malformed loads, and check says each doubt and what
// send does with it.
TEST_F(CliFiles, CheckListsTheDoubtsOfAFileThatSendRefuses)
{
    const struct
    {
        const char* name;
        std::string text;
        std::string doubts; // standard error's doubt lines, and warnings
    } cases[] = {
        {"cut short", ":081000000102030405060708C4\n",
         "tarvin-send: doubt: the file has no end-of-file record, so it may have been cut short: 1 line was "
         "read\n"},
        {"undefined record type", ":081000000102030405060708C4\n:02101006AABB73\n:00000001FF\n",
         "tarvin-send: doubt: line 2 holds a record of type 0x06, which Intel HEX does not define; its 2 "
         "data "
         "bytes are left out\n"},
        {"data records after the end-of-file record", CutByItsEnd(),
         "tarvin-send: doubt: the end-of-file record on line 4 is followed by 60 data records: their 952 "
         "data bytes are left out\n"
         "tarvin-send: warning: line 65 also follows the end-of-file record on line 4 and is ignored\n"},
        {"data from 0x8000", ":0380000001020377\n:00000001FF\n",
         "tarvin-send: doubt: no record writes the header bytes at 0x1002 and 0x1003 (the data begins at "
         "0x8000): the header carries 0x00 in their place\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("doubtful.hex", c.text);
        const CliResult r = RunCli({"check", path});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "Format:        Intel HEX\n")) << r.out;
        EXPECT_EQ(r.err,
                  c.doubts + "tarvin-send: send refuses this file (status 7) unless given --send-anyway\n");
        // Before any MIDI port is looked for.
        const CliResult sent = RunCli({"send", path, "--port", "no such port"});
        EXPECT_EQ(sent.status, 7) << sent.err;
        EXPECT_EQ(sent.out, "");
        EXPECT_TRUE(Contains(sent.err, "Nothing was sent. To send it all the same, give --send-anyway.\n"))
            << sent.err;
    }
    const CliResult r = RunCli({"check", Write("doubtful.hex", ":0410000001020304E2\n"), "--send-anyway"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "tarvin-send: --send-anyway is for send only\n")) << r.err;
}

// Bytes given other values by a later record, and records after the end-of-file record:
// the image is built as the format has it, and check and export say what happened.
TEST_F(CliFiles, OverwrittenBytesAndLinesAfterTheEndAreWarnings)
{
    const std::string path = Write("doubled.hex", ":0410000001020304E2\n"
                                                  ":02100200AABB87\n"
                                                  ":02000001AABB98\n"
                                                  ":020000040000FA\n"
                                                  ":00000001FF\n");
    const std::string warnings =
        "tarvin-send: warning: line 2 writes other values over 2 bytes of line 1, the first at address "
        "0x1002; the later values are kept\n"
        "tarvin-send: warning: the end-of-file record on line 3 carries 2 data bytes, which are ignored\n"
        "tarvin-send: warning: 2 lines follow the end-of-file record on line 3 and are ignored (lines 4 "
        "to 5)\n";
    const CliResult check = RunCli({"check", path});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_TRUE(Contains(check.out, "Length:        4 bytes\nSend range:    0x1000 to 0x1003\n"
                                    "Header bytes:  0xAA 0xBB\n"))
        << check.out;
    EXPECT_EQ(check.err, warnings);

    const CliResult exported = RunCli({"export", path, "-o", dir_.File("doubled.syx")});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, warnings);
}

// The window's loader on the same file, and the reason it gives.
static std::string LoaderRefusal(const std::string& path, LoadError* error_code)
{
    const LoadResult load = LoadHexFile(path.c_str());
    EXPECT_FALSE(load.loaded());
    *error_code = load.refusal.code;
    return load.refusal.reason;
}

TEST_F(CliFiles, CheckRefusesWhatTheLoaderRefusesWithItsReasonAndLine)
{
    for (const RefusedCase& c : RefusedFileCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("refused.hex", c.text);
        LoadError code = LoadError::LOAD_OK;
        const std::string refusal = LoaderRefusal(path, &code);
        ASSERT_FALSE(refusal.empty());
        const CliResult r = RunCli({"check", path});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tarvin-send: " + path + ": " + LoadErrorText(code) + "\n" + refusal + "\n");
    }
}

// The design's text, then the system's reason; in JSON also a member of its own.
TEST_F(CliFiles, CheckOfAFileThatCannotBeOpenedSaysTheSystemsReason)
{
    ScopedEnv plain("LC_ALL", "C"); // the system's English words, which the texts are
    const std::string locked = Write("locked.hex", kExampleFile);
    chmod(locked.c_str(), 0);
    const struct
    {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"missing", dir_.File("missing.hex"), "No such file or directory"},
        {"a folder", dir_.Path(), "Is a directory"},
        {"no permission", locked, "Permission denied"}, // not as root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path == locked && geteuid() == 0)
            continue; // root reads a file whatever its permissions
        const std::string message = c.path + ": Error: Can't open file. " + c.reason;
        const CliResult r = RunCli({"check", c.path});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "tarvin-send: " + message + "\n");
        const CliResult json = RunCli({"check", c.path, "--json"});
        EXPECT_EQ(json.status, 2);
        const std::vector<Json> objects = JsonLinesOf(json.out);
        ASSERT_EQ(objects.size(), 1u) << json.out;
        EXPECT_EQ(objects[0].value("message", ""), message);
        EXPECT_EQ(objects[0].value("system_reason", ""), c.reason);
    }
}

// A file's name is another program's data too: printed escaped on one line, given whole to
// a script. Here a backslash is part of a name, escaped so that it reads as no other.
TEST_F(CliFiles, FileNamesArePrintedEscapedAndGivenWholeInJson)
{
    const std::string raw = "evil\x1b]0;pwned\x07\n0\tTar\\vin\xff.hex";
    const std::string shown = "evil\\x1b]0;pwned\\x07\\n0\\tTar\\\\vin\\xff.hex";
    const std::string file = Write(raw, kExampleFile);
    const std::string out = dir_.File(raw + ".syx");
    const std::string folder = file.substr(0, file.size() - raw.size());
    const struct
    {
        std::vector<std::string> args;
        int status;
        std::string said; // on standard output, or standard error when refused
    } cases[] = {
        {{"check", file}, 0, "File:          " + folder + shown + "\n"},
        {{"export", file, "-o", out}, 0, "packets to " + folder + shown + ".syx.\n"},
        {{"check", file + ".missing"}, 2, "tarvin-send: " + folder + shown + ".missing: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Contains(c.status == 0 ? r.out : r.err, c.said)) << r.out << r.err;
        for (const unsigned char byte : r.out + r.err)
            EXPECT_TRUE(byte >= 0x20 || byte == '\n') << int(byte);
    }
    const CliResult json = RunCli({"check", file, "--json"});
    const std::vector<Json> objects = JsonLinesOf(json.out);
    ASSERT_EQ(objects.size(), 1u) << json.out;
    // JSON strings are UTF-8: the one byte that is not becomes U+FFFD, the rest is as it was.
    EXPECT_EQ(objects[0]["file"], folder + "evil\x1b]0;pwned\x07\n0\tTar\\vin\xEF\xBF\xBD.hex");
}

TEST_F(CliFiles, ExportWritesExactlyTheMessagesOfATransfer)
{
    const std::string out = dir_.File("example.syx");
    const CliResult r = RunCli({"export", Write("example.hex", kExampleFile), "-o", out});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<unsigned char> expected = kExampleHeader;
    expected.insert(expected.end(), kExampleData.begin(), kExampleData.end());
    expected.insert(expected.end(), kExampleTrailer.begin(), kExampleTrailer.end());
    EXPECT_EQ(ReadFileBytes(out), expected);
    EXPECT_TRUE(Contains(r.out, "Wrote 3 messages (59 bytes)")) << r.out;
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 2);
}

TEST_F(CliFiles, ExportedFilePassesTheInstrumentsCheckAtEachPacketSize)
{
    std::vector<unsigned char> image(1000);
    for (size_t k = 0; k < image.size(); ++k)
        image[k] = static_cast<unsigned char>(k * 31 + 5);
    const std::string hex = Write("image.hex", HexFileText("", image));
    const struct
    {
        const char* packet;
        const char* messages;
    } sizes[] = {{"64", "16"}, {"128", "8"}, {"256", "4"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.packet);
        const std::string syx = dir_.File(std::string("image-") + size.packet + ".syx");
        ASSERT_EQ(RunCli({"export", hex, "-o", syx, "--packet", size.packet}).status, 0);
        ChildProcess check;
        ASSERT_TRUE(check.Start(TARVIN_INSTRUMENT, {"--check", syx}));
        EXPECT_EQ(check.WaitExit(seconds(10)), 0) << check.Output();
        EXPECT_TRUE(Contains(check.Output(), std::string("PASS: received 1000 bytes in ") + size.messages +
                                                 " data messages, checksum 0x"))
            << check.Output();
    }
}

TEST_F(CliFiles, InstrumentCheckFailsADamagedOrEmptyFile)
{
    std::vector<unsigned char> damaged = kExampleHeader;
    std::vector<unsigned char> data = kExampleData;
    data[9] = '9'; // first image byte 01 -> 09: the checksum no longer fits
    damaged.insert(damaged.end(), data.begin(), data.end());
    damaged.insert(damaged.end(), kExampleTrailer.begin(), kExampleTrailer.end());
    const std::string cut = dir_.File("cut.syx");
    WriteFileBytes(cut, std::vector<unsigned char>(damaged.begin(), damaged.end() - 13));
    const std::string bad = dir_.File("bad.syx");
    WriteFileBytes(bad, damaged);
    const std::string empty = dir_.File("empty.syx");
    WriteFileBytes(empty, {});
    const struct
    {
        std::string path;
        const char* verdict;
    } cases[] = {
        {bad, "FAIL: trailer after 1 data messages: checksum 0xFFDE in trailer, 0xFFD6 computed"},
        {cut, "FAIL: no trailer after 1 data messages (8 bytes)"},
        {empty, "FAIL: no firmware transfer in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ChildProcess check;
        ASSERT_TRUE(check.Start(TARVIN_INSTRUMENT, {"--check", c.path}));
        EXPECT_EQ(check.WaitExit(seconds(10)), 1);
        EXPECT_TRUE(Contains(check.Output(), c.verdict)) << check.Output();
    }
}

TEST_F(CliFiles, ExportOfARefusedFileLeavesNoOutput)
{
    const std::string out = dir_.File("out.syx");
    const CliResult r = RunCli({"export", Write("bad.hex", ":01100000AA46\n"), "-o", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "Bad record on line 1: checksum mismatch")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
}

TEST_F(CliFiles, UsageErrorsExitWithOne)
{
    const std::string file = Write("example.hex", kExampleFile);
    const struct
    {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{}, "no command given"},
        {{"flash", file}, "unknown command \"flash\""},
        {{"check"}, "check needs a FILE"},
        {{"check", file, file}, "unexpected argument"},
        {{"export", file}, "export needs -o OUT"},
        {{"send", file, "--wait", "0"}, "--wait takes whole seconds from 1 to 86400, not \"0\""},
        {{"send", file, "--wait", "1.5"}, "--wait takes whole seconds from 1 to 86400, not \"1.5\""},
        {{"send", file, "--wait", "86401"}, "--wait takes whole seconds from 1 to 86400, not \"86401\""},
        {{"check", file, "--wait", "5"}, "--wait is for send only"},
        {{"send", file, "--port", "x", "--packet", "100"}, "--packet takes one of 64, 128, 256, not \"100\""},
        {{"send", file, "--port", "x", "--interval", "200"}, "--interval takes one of 150, 250, 500"},
        {{"send", file, "--port"}, "--port needs a value"},
        {{"check", file, "--quiet"}, "unknown option --quiet"},
        {{"check", file, "--port", "x"}, "--port is for send and check-interface only"},
        {{"export", file, "-o", file}, "-o " + file + " is the firmware file itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(Contains(r.err, "tarvin-send: " + c.error)) << r.err;
        EXPECT_TRUE(Contains(r.err, "Try 'tarvin-send --help'.")) << r.err;
    }
}

// The usage and the manual page spell the choices out; they must be the ones offered.
TEST(CliChoices, UsageAndManualPageOfferTheChoicesAndDefaultsOfTheTable)
{
    const std::string packets = ChoiceValues(kPacketSizeChoices, "|");
    const std::string intervals = ChoiceValues(kIntervalChoices, "|");
    const std::string usage = UsageText();
    EXPECT_TRUE(Contains(usage, "[--packet " + packets + "]")) << usage;
    EXPECT_TRUE(Contains(usage, "[--interval " + intervals + "]")) << usage;
    EXPECT_TRUE(Contains(usage, "(defaults: " + std::to_string(kDefaultPacketSize) + " bytes, " +
                                    std::to_string(kDefaultIntervalMs) + " ms)"))
        << usage;

    std::ifstream file(std::string(TARVIN_SOURCE_DIR) + "/packaging/tarvin-send.1");
    const std::string manual((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(manual.empty());
    EXPECT_TRUE(Contains(manual, ".BI \\-\\-packet \" " + packets +
                                     "\"\nFirmware bytes per data message (default " +
                                     std::to_string(kDefaultPacketSize) + ")."));
    EXPECT_TRUE(Contains(manual, ".BI \\-\\-interval \" " + intervals +
                                     "\"\nMilliseconds from one message to the next (default " +
                                     std::to_string(kDefaultIntervalMs) + ")"));
    EXPECT_TRUE(Contains(manual, ".RB [ \\-\\-packet \" " + packets + "]\""));
    EXPECT_TRUE(Contains(manual, ".RB [ \\-\\-interval \" " + intervals + "]\""));
}

// The three programs say the build's one version (the About box shows it too), on standard
// output with success, and the updater without a display, as a packager's script asks it.
TEST(ProgramVersions, EachSaysTheBuildsVersionAndCopyright)
{
    const ScopedEnv no_display("DISPLAY", "");
    const struct
    {
        const char* name;
        const char* path;
    } programs[] = {{"tarvin-send", TARVIN_SEND},
#ifdef TARVIN_UPDATER // not in a build without the window
                    {"tarvin-updater", TARVIN_UPDATER},
#endif
                    {"tarvin-instrument", TARVIN_INSTRUMENT}};
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        ChildProcess child;
        ASSERT_TRUE(child.Start(program.path, {"--version"}, true));
        EXPECT_EQ(child.WaitExit(seconds(10)), 0);
        EXPECT_EQ(child.Output().rfind(
                      std::string(program.name) + " " TARVIN_VERSION "\n" TARVIN_COPYRIGHT "\n", 0),
                  0u)
            << child.Output();
        EXPECT_EQ(child.ErrorOutput(), "");
    }
}

TEST_F(CliFiles, HelpListsTheCommandsAndExitStatuses)
{
    for (const char* option : {"--help", "-h"}) {
        const CliResult r = RunCli({option});
        EXPECT_EQ(r.status, 0);
        for (const char* line :
             {"tarvin-send list",
              "tarvin-send check FILE",
              "tarvin-send export FILE -o OUT",
              "tarvin-send send FILE [--port P ...] [--wait SECONDS]",
              "  0    delivered",
              "  1    usage error",
              "  2    file refused",
              "  3    port not found or not openable",
              "  4    failure while sending",
              "  5    delivered, but the MIDI service fell behind",
              "  6    the MIDI service is not responding (a stopped JACK server): list or\n"
              "       send gave up after 3 s",
              "  7    file doubtful",
              "  8    standard output could not be written",
              "  11   send without --port: no port is the instrument's",
              "  12   send --wait: the port did not appear",
              "  130  cancelled",
              "--send-anyway",
              "--verbose",
              "TARVIN_MIDI_VERBOSE",
              "tarvin-send --version"})
            EXPECT_TRUE(Contains(r.out, line)) << line;
    }
    // The manual and the README give the same statuses.
    for (const auto& [name, status] :
         {std::pair<std::string, std::string>{"packaging/tarvin-send.1",
                                              ".B 6\nthe MIDI service is not responding"},
          {"packaging/tarvin-send.1", ".B 8\nstandard output could not be written"},
          {"README.md", "6 the MIDI service is not responding"},
          {"packaging/tarvin-send.1", ".B 11\nsend without --port: no port is the instrument's"},
          {"packaging/tarvin-send.1", ".B 12\nsend --wait: the port did not appear"},
          {"README.md", "8 standard output could not be written"},
          {"README.md", "11 `send` without `--port`: no port is the instrument's"},
          {"README.md", "12 `send --wait`: the port did not appear"}}) {
        std::ifstream file(std::string(TARVIN_SOURCE_DIR) + "/" + name);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(Contains(text, status)) << name;
    }
}
