// --json without MIDI: the writer's escaping, and check, export and the errors as a
// script reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/json_lines.h"
#include "tests/cli/cli_run.h"
#include "tests/cli/json_output.h"
#include "tests/support/files.h"
#include "tests/support/hex_text.h"
#include "tests/support/scoped_env.h"

// Tests the JSON writer directly and then the objects the program prints with --json. The writer's
// output is compared as exact text and also parsed back with a separate JSON library, so a mistake
// in the escaping cannot hide behind a matching mistake in the reading. The command tests go
// through RunCli and JsonLinesOf, which checks each line for a typed object and the first for the
// schema and program versions; ExpectDocumented then looks for the member names in the usage text,
// the manual and the README.
TEST(JsonString, EscapesWhatJsonMustAndReplacesBytesThatAreNotUtf8)
{
    const struct
    {
        const char* what;
        // A value that contains a zero byte is built with an explicit length, because construction
        // from a plain literal stops at the first zero.
        std::string bytes;
        std::string json;
        std::string decoded; // what a reader gets back
    } cases[] = {
        {"plain", "Tarvin A:in", "\"Tarvin A:in\"", "Tarvin A:in"},
        {"empty", "", "\"\"", ""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "a\"b\\c"},
        {"named controls", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"", "\b\f\n\r\t"},
        {"other controls", std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\"",
         std::string("\x00\x01\x1f\x7f", 4)},
        {"UTF-8 kept", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB9",
         "\"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB9\"", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB9"},
        // Latin-1 from an old driver: each byte that is no UTF-8 becomes U+FFFD alone.
        {"Latin-1", "Synth \xE9t\xE9", "\"Synth \\ufffdt\\ufffd\"", "Synth \xEF\xBF\xBDt\xEF\xBF\xBD"},
        {"lone continuation", "a\x80z", "\"a\\ufffdz\"", "a\xEF\xBF\xBDz"},
        {"cut off at the end", "a\xE2\x80", "\"a\\ufffd\\ufffd\"", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong slash", "\xC0\xAF", "\"\\ufffd\\ufffd\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\"",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"0xFF", "\xFF", "\"\\ufffd\"", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string json = JsonString(c.bytes);
        EXPECT_EQ(json, c.json);
        // With false as the last argument the parser does not throw on bad input but returns a
        // discarded value, which the is_string check then catches.
        const Json parsed = Json::parse(json, nullptr, false);
        ASSERT_TRUE(parsed.is_string()) << json;
        EXPECT_EQ(parsed.get<std::string>(), c.decoded);
    }
}

TEST(JsonLines, OneObjectALineAndTheSchemaVersionOnTheFirstOnly)
{
    std::ostringstream out;
    JsonLines lines(out);
    // The object is built without schema or version; the writer puts them in straight after the
    // type because this is its first line. The other members keep the order of the calls.
    lines.Write(JsonObject("list").Number("count", 2).Texts("names", {"a\nb", ""}));
    lines.Write(JsonObject("port")
                    .Null("reason")
                    .Flag("ok", false)
                    .Numbers("bytes", {3, -4})
                    .Objects("rows", {JsonObject().Number("n", 1), JsonObject()}));
    // Compared as text, since a parser would hide the order of members and any stray space. The
    // newline inside "a\nb" must come out as an escape, or it would split the object over two
    // lines.
    EXPECT_EQ(out.str(), "{\"type\":\"list\",\"schema\":1,\"version\":\"" TARVIN_VERSION "\",\"count\":2,"
                         "\"names\":[\"a\\nb\",\"\"]}\n"
                         "{\"type\":\"port\",\"reason\":null,\"ok\":false,\"bytes\":[3,-4],"
                         "\"rows\":[{\"n\":1},{}]}\n");
    const std::vector<Json> objects = JsonLinesOf(out.str());
    ASSERT_EQ(objects.size(), 2u);
    // A reader therefore has to take the schema version from the first line; later objects do not
    // repeat it.
    EXPECT_FALSE(objects[1].contains("schema"));
    EXPECT_FALSE(objects[1].contains("version"));
}

// Adds nothing to its base: TEST_F uses the fixture's name as the suite's name, so this keeps the
// JSON tests in a suite of their own.
class CliJson : public CliFileTest
{
};

TEST_F(CliJson, EachCommandWritesItsObjectsAndEveryErrorOneErrorObject)
{
    // A name that is no UTF-8, as a file copied from an old system may have.
    const std::string example = Write("example \xE9.hex", ":081000000102030405060708C4\n:00000001FF\n");
    // The length decides the line count in the expected warning: 600 bytes make 38 records, and
    // the signature line brings the total to 39.
    std::vector<unsigned char> bytes(600);
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<unsigned char>(k * 7);
    // No end-of-file record, and a signature line.
    std::string signed_text = HexFileText("ORVANE-TARVIN-01 Tarvin 1.2", bytes);
    // Erases from the last end-of-file record to the end of the text, its newline included. If the
    // record were spelled otherwise, rfind would find nothing and erase would throw.
    signed_text.erase(signed_text.rfind(":00000001FF"));
    const std::string signed_file = Write("signed.hex", signed_text);
    const std::string syx = dir_.File("out.syx");
    const std::string missing = dir_.File("missing.hex");
    ScopedEnv plain("LC_ALL", "C"); // the system's reason in English
    // The signature line and 38 records.
    const std::string kCutShort =
        "the file has no end-of-file record, so it may have been cut short: 39 lines were read";

    const struct
    {
        const char* what;
        // --json stands before the command in some cases and after it in others, and must work in
        // both places. Export to "-" with --json is a usage error, as the messages and the object
        // would share standard output.
        std::vector<std::string> args;
        // In the case with "--" the status is 2 and not 1: --json is then taken as the name of a
        // file, which cannot be opened. After --packet it is taken as the packet size, an invalid
        // one, which gives 1.
        int status;
        // A braced list of pairs that each begin with a string becomes a JSON object; Json::array
        // says outright that a list is meant. An empty value marks the cases where --json is not
        // read as an option and no object may appear.
        Json first; // members the first object has, among others
    } cases[] = {
        {"check",
         {"check", "--json", example},
         0,
         {{"type", "check"},
          {"file", dir_.File("example \xEF\xBF\xBD.hex")},
          {"format", "intel_hex"},
          {"length", 8},
          {"start_address", 0x1000},
          {"end_address", 0x1007},
          {"header_bytes", {3, 4}},
          {"checksum", 0xFFDE},
          {"signature_text", nullptr},
          {"completion_pause_ms", 5000},
          {"warnings", Json::array()}}},
        {"check with warnings",
         {"--json", "check", signed_file},
         0,
         {{"type", "check"},
          {"length", 600},
          {"signature_text", "Tarvin 1.2"},
          {"warnings", Json::array({kCutShort})},
          {"doubts", Json::array({kCutShort})}}},
        {"check of a sound file: no doubts", {"check", "--json", example}, 0, {{"doubts", Json::array()}}},
        {"send of a doubtful file: refused before any port is looked for",
         {"send", signed_file, "--port", "no such port", "--json"},
         7,
         {{"type", "error"},
          {"status", 7},
          {"message", signed_file + ": This file may be incomplete or malformed:\n  " + kCutShort +
                          "\nNothing was sent. To send it all the same, give --send-anyway."}}},
        {"export",
         {"export", example, "-o", syx, "--packet", "64", "--json"},
         0,
         {{"type", "export"},
          {"output", syx},
          {"packet_size", 64},
          {"length", 8},
          {"messages", 3},
          {"bytes", 59}}},
        {"refused file",
         {"check", missing, "--json"},
         2,
         {{"type", "error"},
          {"status", 2},
          {"message", missing + ": Error: Can't open file. No such file or directory"},
          {"system_reason", "No such file or directory"}}},
        {"export to standard output",
         {"export", example, "-o", "-", "--json"},
         1,
         {{"type", "error"}, {"status", 1}}},
        {"no command", {"--json"}, 1, {{"type", "error"}, {"status", 1}, {"message", "no command given"}}},
        {"unknown option",
         {"list", "--jsn", "--json"},
         1,
         {{"type", "error"}, {"status", 1}, {"message", "unknown option --jsn"}}},
        {"a value that reads --json is no option", {"check", example, "--packet", "--json"}, 1, {}},
        {"--json after -- is a word", {"check", "--", "--json"}, 2, {}},
        {"help", {"--json", "--help"}, 0, {{"type", "help"}}},
        {"version", {"--version", "--json"}, 0, {{"type", "version"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const std::vector<Json> objects = JsonLinesOf(r.out);
        if (c.first.empty()) {
            // No --json: the error is the human one alone.
            EXPECT_EQ(r.out, "");
            continue;
        }
        // One command gives one object, whether it succeeds or fails, and the lines below index
        // it.
        ASSERT_EQ(objects.size(), 1u) << r.out;
        // Looks at the whole object, including members that the case does not list, so a new
        // member fails here until all three documents name it.
        ExpectDocumented(objects[0]);
        // Compares only the members the case names; the object may have more. Numbers compare by
        // value, so 0x1000 here matches 4096 in the output.
        for (const auto& [key, value] : c.first.items())
            EXPECT_EQ(objects[0][key], value) << key << " in " << objects[0];
        // The human text, as without --json, on standard error.
        EXPECT_NE(r.err, "") << r.out;
    }
}

TEST_F(CliJson, CheckEstimatesEveryPacketSizeAtEveryInterval)
{
    // All zeros will do, since the estimates depend on the length alone. 60670 is the largest
    // image, from 0x1000 to 0xFCFD.
    std::vector<unsigned char> bytes(60670);
    const CliResult r = RunCli({"check", "--json", Write("largest.hex", HexFileText("", bytes))});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<Json> objects = JsonLinesOf(r.out);
    ASSERT_EQ(objects.size(), 1u);
    const Json& estimates = objects[0]["estimates"];
    // Three packet sizes at three intervals. Five of the nine are checked in detail below.
    ASSERT_EQ(estimates.size(), 9u) << estimates;
    // The window's estimate, (data messages + 3) x interval, as the human table gives it.
    const struct
    {
        int packet, interval, data_messages;
        // Exact milliseconds, where the human table rounds to seconds: 951 * 150 is 142650. The 5
        // s the instrument needs to finish are not included.
        long long sending_ms;
        bool cable;
    } rows[] = {{64, 150, 948, 951 * 150, true},
                {64, 500, 948, 951 * 500, true},
                {128, 250, 474, 477 * 250, true},
                {256, 150, 237, 240 * 150, false},
                {256, 250, 237, 240 * 250, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.packet) + " " + std::to_string(row.interval));
        // Finds the row by its packet size and interval, so the order of the estimates is left
        // open.
        const auto found = std::find_if(estimates.begin(), estimates.end(), [&](const Json& e) {
            return e["packet_size"] == row.packet && e["interval_ms"] == row.interval;
        });
        // ASSERT, because the iterator is dereferenced next and the end of the list must not be.
        ASSERT_NE(found, estimates.end());
        EXPECT_EQ((*found)["data_messages"], row.data_messages);
        // The header and the trailer make the difference: 948 data messages are 950 in all. The
        // time is still reckoned with 3 extra intervals, not 2.
        EXPECT_EQ((*found)["messages"], row.data_messages + 2);
        EXPECT_EQ((*found)["sending_ms"], row.sending_ms);
        EXPECT_EQ((*found)["midi_cable_ok"], row.cable);
    }
    // The human table went to standard error, whole.
    EXPECT_TRUE(
        Contains(r.err, "256     237            about 36 s *       about 1 min 0 s    about 2 min 0 s\n"))
        << r.err;
}
