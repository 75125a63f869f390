#include "tests/firmware/firmware_test_files.h"

#include "firmware/load_status.h"
#include "tests/firmware/refused_files.h"

#include <cstring>
#include <filesystem>

using ByteList = std::vector<unsigned char>;

// 01..08 at 0x1000..0x1007.
static const char* const kExample = ":081000000102030405060708C4";
static const char* const kEndOfFile = ":00000001FF";
// What the example sends: 0x1004/5 carry the length, 8.
static const ByteList kExampleSent = {0x01, 0x02, 0x03, 0x04, 0x00, 0x08, 0x07, 0x08};

using HexLoading = FirmwareTest;

TEST_F(HexLoading, WorkedExampleSendsLengthBytesAndItsChecksum)
{
    ASSERT_TRUE(Load(Lines({kExample, kEndOfFile})));

    EXPECT_TRUE(load.loaded());
    EXPECT_TRUE(load.is_hex);
    EXPECT_EQ(load.refusal.code, LoadError::LOAD_OK);
    EXPECT_EQ(image().start_address, 0x1000);
    EXPECT_EQ(image().length, 8);
    EXPECT_EQ(load.lowest_address, 0x1000);
    EXPECT_EQ(load.highest_address, 0x1007);
    EXPECT_EQ(image().hdr_byte_1, 0x03);
    EXPECT_EQ(image().hdr_byte_2, 0x04);
    EXPECT_EQ(image().checksum, 0xFFFFFFDEu);
    EXPECT_EQ(image().description, "");
    EXPECT_EQ(Sent(), kExampleSent);
    EXPECT_EQ(console, ":00000001FF\n"
                       "Can't write type = 1\n"
                       "  num_bytes = 0\n"
                       "  address   = 0\n"
                       "  type      = 1\n"
                       "Lowest Address  = 4096\n"
                       "Highest Address = 4103\n"
                       "Read  2 lines.\n"
                       "Wrote  8 bytes.\n"
                       "Loaded 8 bytes.\n"
                       "Checksum 65502 bytes.\n");
}

// 0x1000..0x1007 from the example, 09 0A at 0x1008: ten bytes.
static const char* const kSecond = ":02100800090AD3";

struct LineEndCase
{
    const char* name;
    std::string text;
};

TEST_F(HexLoading, LineEndsAndBlankLinesGiveTheSameImage)
{
    const LineEndCase cases[] = {
        {"LF", std::string(kExample) + "\n" + kSecond + "\n"},
        {"CR LF", std::string(kExample) + "\r\n" + kSecond + "\r\n"},
        {"mixed", std::string(kExample) + "\r\n" + kSecond + "\n"},
        {"no line end at the end", std::string(kExample) + "\n" + kSecond},
        {"CR at the very end", std::string(kExample) + "\r\n" + kSecond + "\r"},
        {"blank and lone-CR lines", std::string(kExample) + "\n\n\r\n \t\n" + kSecond + "\n\n"},
        {"CR CR LF", std::string(kExample) + "\r\r\n" + kSecond + "\r\r\n"},
        {"trailing blanks", std::string(kExample) + "  \t\n" + kSecond + " \r\n"},
    };
    const ByteList expected = {0x01, 0x02, 0x03, 0x04, 0x00, 0x0A, 0x07, 0x08, 0x09, 0x0A};
    for (const LineEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(c.text)) << console;
        EXPECT_EQ(Sent(), expected);
        EXPECT_EQ(image().checksum & 0xFFFF, 65481u);
        EXPECT_TRUE(ConsoleHasLine("Read  2 lines.")) << console;
        EXPECT_TRUE(ConsoleHasLine("Wrote  10 bytes.")) << console;
    }
}

TEST_F(HexLoading, LowerCaseFileLoadsLikeItsUpperCaseTwin)
{
    ASSERT_TRUE(Load(":020000020100fb\n:02000000dead73\n:02000200aabb97\n:00000001ff\n"));
    EXPECT_EQ(Sent(), (ByteList{0xDE, 0xAD, 0xAA, 0xBB}));
    EXPECT_EQ(image().hdr_byte_1, 0xAA);
    EXPECT_EQ(image().hdr_byte_2, 0xBB);
    const std::string lower = console;

    ASSERT_TRUE(Load(":020000020100FB\n:02000000DEAD73\n:02000200AABB97\n:00000001FF\n"));
    EXPECT_EQ(Sent(), (ByteList{0xDE, 0xAD, 0xAA, 0xBB}));
    EXPECT_EQ(image().checksum & 0xFFFF, 64783u);
    // Only the echoed record lines differ.
    EXPECT_EQ(console.size(), lower.size());
}

// The largest image, 0x1000..0xFCFD, with byte a & 0xFF at address a.
static std::string LargestImage(int per_record, const std::string& end)
{
    std::string text;
    for (int a = 0x1000; a <= 0xFCFD; a += per_record) {
        ByteList data;
        for (int k = a; k < a + per_record && k <= 0xFCFD; ++k)
            data.push_back((unsigned char)k);
        text += Record(0, a, data) + end;
    }
    return text + kEndOfFile + end;
}

TEST_F(HexLoading, LargestImageFillsTheWholeWindow)
{
    // 16-byte records make a file of about 166 KB, so lines cross the reader's 128 KiB
    // slices; 255-byte records make 521-character lines, the longest there are.
    const struct
    {
        int per_record;
        const char* end;
        const char* read_line;
    } cases[] = {{16, "\n", "Read  3793 lines."}, {255, "\r\n", "Read  239 lines."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.per_record);
        ASSERT_TRUE(Load(LargestImage(c.per_record, c.end))) << console;
        EXPECT_EQ(image().length, 60670);
        EXPECT_EQ(load.highest_address, 0xFCFD);
        EXPECT_EQ(image().hdr_byte_1, 0x02);
        EXPECT_EQ(image().hdr_byte_2, 0x03);
        EXPECT_EQ(image().checksum, 0xFF89F69Bu);

        const ByteList sent = Sent();
        ASSERT_EQ(sent.size(), 60670u);
        EXPECT_EQ((ByteList{sent[0], sent[1], sent[2], sent[3], sent[4], sent[5], sent[6]}),
                  (ByteList{0x00, 0x01, 0x02, 0x03, 0xEC, 0xFE, 0x06}));
        EXPECT_EQ(sent[0x1234 - 0x1000], 0x34);
        EXPECT_EQ(sent[60669], 0xFD);
        EXPECT_TRUE(ConsoleHasLine(c.read_line)) << console;
        EXPECT_TRUE(ConsoleHasLine("Wrote  60670 bytes."));
        EXPECT_TRUE(ConsoleHasLine("Loaded 60670 bytes."));
        EXPECT_TRUE(ConsoleHasLine("Checksum 63131 bytes."));
    }
}

struct WindowCase
{
    const char* name;
    std::string text;
    int error_code;
    int length;          // when loaded
    const char* console; // a line the load prints
};

TEST_F(HexLoading, AddressWindowIs0x1000To0xFCFD)
{
    const WindowCase cases[] = {
        {"byte at 0x0FFF", ":010FFF00AA47\n", 2, 0, "Record on line 1 stores address 4095"},
        {"record from 0x0FFF into the window", ":020FFF00AABB8B\n", 2, 0, "Address out of range < 0x1000"},
        {"byte at 0x1000", ":01100000AA45\n", 0, 1, "Checksum 65365 bytes."},
        {"byte at 0xFCFD", ":01FCFD00AA5C\n", 0, 60670, "Checksum 64875 bytes."},
        {"byte at 0xFCFE", ":01FCFE00AA5B\n", 3, 0, "Record on line 1 stores address 64766"},
        {"byte at 0xFCFF after data", ":01100000AA45\n:01FCFF00AA5A\n", 0, 1, "Wrote  1 bytes."},
        {"byte at 0xFD00", ":01FD0000AA58\n", 3, 0, "Address out of range > 0xFCFD"},
        {"16 bytes at 0xFCF0", ":10FCF000A0A1A2A3A4A5A6A7A8A9AAABACADAEAF8C\n", 3, 0,
         "Record on line 1 stores address 64766"},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.text), c.error_code == 0) << console;
        EXPECT_EQ(load.refusal.code, static_cast<LoadError>(c.error_code));
        EXPECT_EQ(load.loaded(), c.error_code == 0);
        if (c.error_code == 0)
            EXPECT_EQ(image().length, c.length);
        EXPECT_TRUE(ConsoleHasLine(c.console)) << console;
    }
}

TEST_F(HexLoading, RecordCrossingTheTopIsRefusedAtItsFirstByteOutside)
{
    EXPECT_FALSE(Load(":10FCF000A0A1A2A3A4A5A6A7A8A9AAABACADAEAF8C\n"));
    EXPECT_EQ(load.refusal.code, LoadError::LOAD_HIGH_ADDRESS);
    EXPECT_EQ(console, "Address out of range > 0xFCFD\nRecord on line 1 stores address 64766\n");
}

TEST_F(HexLoading, LengthBytesAreNotSentPastAShortRange)
{
    // 0x1000/1 only: the length's place at 0x1004/5 is outside what is sent and summed.
    ASSERT_TRUE(Load(":02100000DEAD63\n"));
    EXPECT_EQ(Sent(), (ByteList{0xDE, 0xAD}));
    EXPECT_EQ(image().bytes.size(), 2u);
    EXPECT_EQ(image().hdr_byte_1, 0);
    EXPECT_EQ(image().hdr_byte_2, 0);
    EXPECT_EQ(image().checksum & 0xFFFF, 65140u);
}

TEST_F(HexLoading, GapsAreSentAsZerosAndTheLaterOfTwoBytesWins)
{
    ASSERT_TRUE(Load(":01100000AA45\n:01100900BB2B\n:01100000BB34\n"));
    EXPECT_EQ(Sent(), (ByteList{0xBB, 0, 0, 0, 0x00, 0x0A, 0, 0, 0, 0xBB}));
    EXPECT_TRUE(ConsoleHasLine("Wrote  3 bytes.")) << console;
    EXPECT_TRUE(ConsoleHasLine("Warning: line 3 writes other values over 1 byte of line 1 at address 0x1000; "
                               "the later values are kept"))
        << console;
}

// The warnings of a load as kind, lines, address and count.
static std::vector<std::string> WarningFields(const LoadResult& load)
{
    std::vector<std::string> fields;
    for (const LoadWarning& w : load.warnings)
        fields.push_back(std::string(w.kind == LoadWarning::OVERWRITTEN ? "overwritten" : "after end") +
                         " line " + std::to_string(w.line) + " other " + std::to_string(w.other_line) +
                         " at " + std::to_string(w.address) + " count " + std::to_string(w.count));
    return fields;
}

struct OverwriteCase
{
    const char* name;
    std::vector<std::string> lines;
    ByteList sent;
    std::vector<std::string> warnings; // as WarningFields gives them
    const char* console;               // a line the load prints, or nullptr
};

// Two records that write other values to one address: the later wins, as the format has
// it, and the user is told where.
TEST_F(HexLoading, RecordsThatOverwriteOtherValuesAreWarnedOf)
{
    const OverwriteCase cases[] = {
        {"the same values again", {kExample, kExample, kEndOfFile}, kExampleSent, {}, nullptr},
        {"one byte",
         {kExample, Record(0, 0x1001, {0xEE}), kEndOfFile},
         {0x01, 0xEE, 0x03, 0x04, 0x00, 0x08, 0x07, 0x08},
         {"overwritten line 2 other 1 at 4097 count 1"},
         "Warning: line 2 writes other values over 1 byte of line 1 at address 0x1001; "
         "the later values are kept"},
        {"across two earlier records, some bytes the same",
         {":0410000001020304E2", Record(0, 0x1004, {5, 6, 7, 8}),
          Record(0, 0x1002, {0x03, 0xEE, 0xEE, 0x06, 0xEE}), kEndOfFile},
         {0x01, 0x02, 0x03, 0xEE, 0x00, 0x08, 0xEE, 0x08},
         {"overwritten line 3 other 1 at 4099 count 1", "overwritten line 3 other 2 at 4100 count 2"},
         "Warning: line 3 writes other values over 2 bytes of line 2, the first at address 0x1004; "
         "the later values are kept"},
        {"the address after an extended address record",
         {kExample, ":020000020100FB", ":020004001234B4", kEndOfFile},
         {0x01, 0x02, 0x03, 0x04, 0x00, 0x08, 0x07, 0x08},
         {"overwritten line 3 other 1 at 4100 count 2"},
         "Warning: line 3 writes other values over 2 bytes of line 1, the first at address 0x1004; "
         "the later values are kept"},
        {"line numbers count the signature and blank lines",
         {"ORVANE-TARVIN-01 Tarvin", kExample, "", Record(0, 0x1007, {0x99}), kEndOfFile},
         {0x01, 0x02, 0x03, 0x04, 0x00, 0x08, 0x07, 0x99},
         {"overwritten line 4 other 2 at 4103 count 1"},
         nullptr},
    };
    for (const OverwriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(Lines(c.lines))) << console;
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(WarningFields(load), c.warnings);
        if (c.console)
            EXPECT_TRUE(ConsoleHasLine(c.console)) << console;
        EXPECT_EQ(console.find("Warning:") != std::string::npos, !c.warnings.empty()) << console;
    }
}

TEST_F(HexLoading, ManyOverwritingRecordsAreSummedUpAfterTheFirstTen)
{
    // An image followed by another one at the same addresses, as two files pasted together.
    std::vector<std::string> lines;
    for (int pass = 0; pass < 2; ++pass)
        for (int a = 0x1000; a < 0x1000 + 30 * 16; a += 16)
            lines.push_back(Record(0, a, ByteList(16, (unsigned char)(0x10 + pass))));
    lines.push_back(kEndOfFile);
    ASSERT_TRUE(Load(Lines(lines))) << console;
    ASSERT_EQ(load.warnings.size(), 11u);
    EXPECT_EQ(load.warnings[9].line, 40);
    EXPECT_EQ(load.warnings[9].other_line, 10);
    EXPECT_EQ(load.warnings[9].address, 0x1090);
    EXPECT_EQ(load.warnings[9].count, 16);
    const LoadWarning& rest = load.warnings[10];
    EXPECT_EQ(rest.kind, LoadWarning::OVERWRITTEN);
    EXPECT_EQ(rest.count, 20);
    EXPECT_EQ(rest.line, 60);
    EXPECT_TRUE(ConsoleHasLine("Warning: 20 more records write other values over bytes of earlier records, "
                               "the last on line 60; the later values are kept"))
        << console;
    EXPECT_EQ(Sent()[0x100], 0x11);
}

struct ExtendedCase
{
    const char* name;
    std::string text;
    int error_code;
    ByteList sent;
    const char* console;
};

// One loader keeps its buffers from load to load, but nothing of what a load stored: no
// byte of an earlier image, and no record of it that a later one could overwrite.
TEST_F(HexLoading, NothingOfALoadShowsInTheNext)
{
    const struct
    {
        const char* name;
        std::string first; // loaded or refused, whichever
        std::string then;
        ByteList sent;
    } cases[] = {
        {"a wider image, then a narrower one",
         Lines({Record(0, 0x1000, ByteList(64, 0xAA)), Record(0, 0xFC00, {0xAA}), kEndOfFile}),
         Lines({":02100000EEEE12", ":02100800EEEE0A"}),
         ByteList{0xEE, 0xEE, 0, 0, 0, 0x0A, 0, 0, 0xEE, 0xEE}},
        {"a raw binary image, then HEX with a gap", BinaryOf(0x2000),
         Lines({":02100000EEEE12", ":02100800EEEE0A"}),
         ByteList{0xEE, 0xEE, 0, 0, 0, 0x0A, 0, 0, 0xEE, 0xEE}},
        {"a load refused after storing, then a gap and other values at its addresses",
         Lines({Record(0, 0x1000, ByteList(16, 0xAA)), ":010FFF0042AF"}),
         Lines({":02100000EEEE12", ":02100800EEEE0A"}),
         ByteList{0xEE, 0xEE, 0, 0, 0, 0x0A, 0, 0, 0xEE, 0xEE}},
        {"the same addresses with other values", Lines({kExample, kEndOfFile}),
         Lines({Record(0, 0x1000, {9, 9, 9, 9, 9, 9, 9, 9})}), ByteList{9, 9, 9, 9, 0, 8, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.first);
        ASSERT_TRUE(Load(c.then)) << console;
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(WarningFields(load), std::vector<std::string>());
    }
}

TEST_F(HexLoading, ExtendedAddressRecordsMoveTheData)
{
    const char* data_at_0 = ":020000001122CB\n"; // 11 22 at offset 0
    const ExtendedCase cases[] = {
        {"linear base 0", std::string(":020000040000FA\n") + kExample + "\n", 0, kExampleSent,
         "Can't write type = 4"},
        {"segment 0x0100 puts offset 0 at 0x1000",
         std::string(":020000020100FB\n") + data_at_0,
         0,
         {0x11, 0x22},
         "Can't write type = 2"},
        {"segment 0x00F0 puts it at 0x0F00",
         std::string(":0200000200F00C\n") + data_at_0,
         2,
         {},
         "Record on line 2 stores address 3840"},
        {"segment 0xF000 puts it at 0xF0000",
         std::string(":02000002F0000C\n") + data_at_0,
         3,
         {},
         "Record on line 2 stores address 983040"},
        {"linear 0x0001 puts it at 0x10000",
         std::string(":020000040001F9\n") + data_at_0,
         3,
         {},
         "Record on line 2 stores address 65536"},
        {"a later record moves the base back",
         ":020000020100FB\n:020010001122BB\n:020000040000FA\n:02100000DEAD63\n",
         0,
         {0xDE, 0xAD, 0, 0, 0x00, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22},
         "Read  4 lines."},
        {"segment record with one byte",
         std::string(":0100000201FC\n") + kExample + "\n",
         4,
         {},
         "Bad record on line 1: extended address record without 2 data bytes"},
        {"linear record with three bytes",
         std::string(":03000004000000F9\n") + kExample + "\n",
         4,
         {},
         "Bad record on line 1: extended address record without 2 data bytes"},
    };
    for (const ExtendedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.text), c.error_code == 0) << console;
        EXPECT_EQ(load.refusal.code, static_cast<LoadError>(c.error_code));
        if (c.error_code == 0)
            EXPECT_EQ(Sent(), c.sent);
        EXPECT_TRUE(ConsoleHasLine(c.console)) << console;
    }
}

TEST_F(HexLoading, OtherRecordTypesAreReportedAndSkipped)
{
    ASSERT_TRUE(Load(Lines({":020000020000FC", kExample, ":0400000300001000E9", ":0400000500001000E7"})));
    EXPECT_EQ(Sent(), kExampleSent);
    EXPECT_EQ(console, ":020000020000FC\n"
                       "Can't write type = 2\n"
                       "  num_bytes = 2\n"
                       "  address   = 0\n"
                       "  type      = 2\n"
                       ":0400000300001000E9\n"
                       "Can't write type = 3\n"
                       "  num_bytes = 4\n"
                       "  address   = 0\n"
                       "  type      = 3\n"
                       ":0400000500001000E7\n"
                       "Can't write type = 5\n"
                       "  num_bytes = 4\n"
                       "  address   = 0\n"
                       "  type      = 5\n"
                       "Lowest Address  = 4096\n"
                       "Highest Address = 4103\n"
                       "Read  4 lines.\n"
                       "Wrote  8 bytes.\n"
                       "Loaded 8 bytes.\n"
                       "Checksum 65502 bytes.\n");
}

// What follows the end-of-file record is not read into the image: its data records are
// counted for the doubt they raise, any other line that is not padding is a warning.
TEST_F(HexLoading, EndOfFileRecordStopsReadingAndWhatFollowsIsCountedOrWarnedOf)
{
    std::string sixty_records;
    for (int i = 0; i < 60; ++i)
        sixty_records += Record(0, 0x1008 + 16 * i, std::vector<unsigned char>(16, (unsigned char)i)) + "\n";
    const struct
    {
        std::string rest;
        int records, bytes;  // data records after the end, and their bytes
        const char* warning; // nullptr: none
    } cases[] = {
        {":012000009946\n", 1, 1, nullptr}, // would move the end to 0x2000
        {sixty_records, 60, 960, nullptr},
        {":0120000099FF", 0, 0,
         "line 3 follows the end-of-file record on line 2 and is ignored"}, // bad checksum
        {":00200000E0\n:020000040001F9\n", 0, 0,
         "2 lines follow the end-of-file record on line 2 and are ignored (lines 3 to 4)"}, // no data
        {"garbage that is no record\n" + std::string(600, 'x') + "\n", 0, 0,
         "2 lines follow the end-of-file record on line 2 and are ignored (lines 3 to 4)"},
        {"\r\n\n" + Lines({kExample, "", kEndOfFile}, "\r\n") + " \t\r\n", 1, 8,
         "line 7 also follows the end-of-file record on line 2 and is ignored"},
        {Lines({"notes", kExample, "more notes"}), 1, 8,
         "2 other lines also follow the end-of-file record on line 2 and are ignored (lines 3 to 5)"},
        // What pads a file's end is no line of its own.
        {"\x1A", 0, 0, nullptr},
        {"\n \t\r\n\f\n", 0, 0, nullptr},
        {std::string(128, '\0'), 0, 0, nullptr},
        {std::string(600, '\0') + "\n" + std::string(600, ' '), 0, 0, nullptr},
        {"", 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest.substr(0, 40));
        ASSERT_TRUE(Load(Lines({kExample, kEndOfFile}) + c.rest)) << console;
        EXPECT_EQ(Sent(), kExampleSent);
        EXPECT_TRUE(ConsoleHasLine("Read  2 lines.")) << console;
        EXPECT_TRUE(load.end_record_seen);
        EXPECT_EQ(load.end_record_line, 2);
        EXPECT_EQ(load.data_records_after_end, c.records);
        EXPECT_EQ(load.data_bytes_after_end, c.bytes);
        if (!c.warning) {
            EXPECT_TRUE(load.warnings.empty()) << load.warnings[0].text;
            continue;
        }
        ASSERT_EQ(load.warnings.size(), 1u);
        EXPECT_EQ(load.warnings[0].kind, LoadWarning::AFTER_END);
        EXPECT_EQ(load.warnings[0].other_line, 2);
        EXPECT_EQ(load.warnings[0].text, c.warning);
        // Said after the end-of-file record's own lines, before the summary.
        EXPECT_NE(console.find("  type      = 1\nWarning: " + load.warnings[0].text + "\nLowest Address"),
                  std::string::npos)
            << console;
    }
}

// Data in an end-of-file record means nothing: said, and left out.
TEST_F(HexLoading, EndOfFileRecordWithDataIsWarnedOf)
{
    const struct
    {
        const char* end;
        const char* warning;
    } cases[] = {
        {":02000001AABB98", "the end-of-file record on line 2 carries 2 data bytes, which are ignored"},
        {":0100000155A9", "the end-of-file record on line 2 carries 1 data byte, which is ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        ASSERT_TRUE(Load(Lines({kExample, c.end}))) << console;
        EXPECT_EQ(Sent(), kExampleSent);
        ASSERT_EQ(load.warnings.size(), 1u);
        EXPECT_EQ(load.warnings[0].kind, LoadWarning::END_WITH_DATA);
        EXPECT_EQ(load.warnings[0].line, 2);
        EXPECT_EQ(load.warnings[0].text, c.warning);
        EXPECT_NE(console.find("  type      = 1\nWarning: " + std::string(c.warning) + "\nLowest Address"),
                  std::string::npos)
            << console;
    }
}

// Past the first 128 KiB slice of the file too.
TEST_F(HexLoading, LinesAfterTheEndOfFileRecordAreFoundAnywhere)
{
    std::string text = Lines({kExample, kEndOfFile}) + std::string(200000, '\n') + "x";
    ASSERT_TRUE(Load(text)) << console;
    ASSERT_EQ(load.warnings.size(), 1u);
    EXPECT_EQ(load.warnings[0].line, 200003);
}

// A refused file's console is its refusal and nothing else: none of the lines that
// describe an image that was not loaded, nor warnings about it.
TEST_F(HexLoading, ConsoleOfARefusedFileIsItsRefusalAlone)
{
    const struct
    {
        const char* name;
        std::string text;
        std::string console;
    } cases[] = {
        {"web page", WebPage(), std::string(kNotHex) + "\n"},
        {"end-of-file record only", Lines({kEndOfFile}), "No firmware data in file\n"},
        {"overwrite, then a bad record", Lines({kExample, ":01100000EE01", ":0410000001020304E3"}),
         "Bad record on line 3: checksum mismatch\n"},
        {"lines after the end, but no data", Lines({kEndOfFile, kExample}), "No firmware data in file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.text));
        EXPECT_EQ(console, c.console);
        EXPECT_TRUE(load.warnings.empty());
    }
}

// Records that are not data print five lines each; a file of very many of them is held
// to a bounded console, and refused it still prints its refusal alone.
TEST_F(HexLoading, ConsoleOfAHugeFileStaysBounded)
{
    std::string records;
    for (int i = 0; i < 20000; ++i)
        records += ":0400000500001000E7\n";
    EXPECT_FALSE(Load(records + ":0410000001020304E3\n"));
    EXPECT_EQ(console, "Bad record on line 20001: checksum mismatch\n");

    ASSERT_TRUE(Load(records + Lines({kExample, kEndOfFile})));
    EXPECT_GT(console.size(), 1u << 20);
    EXPECT_LT(console.size(), (1u << 20) + 1000);
    EXPECT_TRUE(ConsoleHasLine("Read  20002 lines.")) << console.substr(console.size() - 300);
    // The 20,001 records that are not data: those echoed and those left out make them all.
    size_t echoed = 0;
    for (size_t at = 0; (at = console.find("\nCan't write type = ", at + 1)) != std::string::npos;)
        ++echoed;
    const std::string left_out = "\nLines left out about records that are not data: ";
    const size_t at = console.find(left_out);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(std::stoul(console.substr(at + left_out.size())), 5 * (20001 - echoed));
    EXPECT_GT(echoed, 11000u);
}

// The device signature, then the text it carries.
static const std::string kSignature = "ORVANE-TARVIN-01";

struct SignatureCase
{
    const char* name;
    std::string first_line;
    std::string description;
};

TEST_F(HexLoading, SignatureLineCarriesTheDescription)
{
    const std::string x237(237, 'x');
    const SignatureCase cases[] = {
        {"16 characters", kSignature, ""},
        {"17 characters", kSignature + " ", ""},
        {"18 characters", kSignature + " A", "A"},
        {"any 17th character", kSignature + ":Tarvin 1.2", "Tarvin 1.2"},
        {"CR LF", kSignature + " Tarvin 1.2\r", "Tarvin 1.2"},
        {"237 characters of text", kSignature + " " + x237, x237},
        {"longer text is capped", kSignature + " " + x237 + "yyyy", x237},
        {"line as long as the longest record", kSignature + " " + std::string(504, 'z'),
         std::string(237, 'z')},
        // A two-byte character across the cap is left out whole, not cut in two.
        {"cap inside a UTF-8 character", kSignature + " " + std::string(236, 'x') + "\xC3\xA9",
         std::string(236, 'x')},
    };
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(c.first_line + "\n" + Lines({kExample, kEndOfFile}))) << console;
        EXPECT_EQ(image().description, c.description);
        EXPECT_EQ(Sent(), kExampleSent);
        // The signature line is not a record.
        EXPECT_TRUE(ConsoleHasLine("Read  2 lines.")) << console;
    }
}

TEST_F(HexLoading, LinesThatAreNoSignatureAreNotReadAsOurs)
{
    const std::string lines[] = {"ORVANE-TARVIN-02 other model", "orvane-tarvin-01 lower case",
                                 "ORVANE-TARVIN-0"};
    for (const std::string& first : lines) {
        SCOPED_TRACE(first);
        // Not our signature, so not our HEX file: the binary reader takes it, and refuses
        // the records it finds in it.
        EXPECT_FALSE(Load(first + "\n" + Lines({kExample, kEndOfFile})));
        EXPECT_FALSE(load.is_hex);
        EXPECT_EQ(load.refusal.code, LoadError::LOAD_BAD_RECORD);
        EXPECT_EQ(image().description, "");
    }
}

TEST_F(HexLoading, ByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    for (const std::string& start : {std::string(), kSignature + " Tarvin\n"}) {
        ASSERT_TRUE(Load("\xEF\xBB\xBF" + start + Lines({kExample, kEndOfFile})));
        EXPECT_TRUE(load.is_hex);
        EXPECT_EQ(Sent(), kExampleSent);
    }
}

TEST_F(HexLoading, RefusedFiles)
{
    std::vector<RefusedCase> cases = RefusedFileCases();
    // Its 255-byte records make a first line too long for the line reader.
    cases.push_back({"long records saved as UTF-16 BE", Wide(LargestImage(255, "\r\n"), 2, true), 6,
                     "UTF-16 text: save the file as ASCII"});
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.text));
        EXPECT_EQ(load.refusal.code, static_cast<LoadError>(c.error_code));
        EXPECT_FALSE(load.loaded());
        EXPECT_TRUE(ConsoleHasLine(c.console)) << console;
        // The reason handed to callers is all the console said.
        EXPECT_FALSE(load.refusal.reason.empty());
        EXPECT_EQ(console, load.refusal.reason + "\n");
    }
}

TEST_F(HexLoading, UnopenablePathsPrintNothingAndSaySo)
{
    const std::string folder = dir.File("folder.hex");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string paths[] = {dir.File("missing.hex"), folder, "", "\xFF\xFE.hex"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(LoadPath(path));
        EXPECT_EQ(load.refusal.code, LoadError::LOAD_CANT_OPEN);
        EXPECT_FALSE(load.loaded());
        EXPECT_FALSE(load.opened);
        EXPECT_EQ(console, "");
        // The system says why a path names no file, on every system (a folder's words are
        // checked where they are known, on POSIX).
        if (path != folder)
            EXPECT_NE(load.refusal.system_reason, "");
    }
    // The window keeps its image only for a file it could not open: one opened, read and
    // refused says so, and it is the loader's refusal, not the system's.
    EXPECT_FALSE(Load("\n:0410000001020304E2\n"));
    EXPECT_EQ(load.refusal.code, LoadError::LOAD_CANT_OPEN);
    EXPECT_TRUE(load.opened);
    EXPECT_EQ(load.refusal.system_reason, "");
}

// The line a refusal is about, where it is about one.
TEST_F(HexLoading, RefusalNamesTheLineItIsAbout)
{
    const struct
    {
        const char* name;
        std::string text;
        int code;
        int line;
    } cases[] = {
        {"bad checksum after a blank line", Lines({kExample, "", ":0410000001020304E3"}), 4, 3},
        {"low address", Lines({kExample, ":010FFF0042AF"}), 2, 2},
        {"high address", ":01FCFE0042C3\n", 3, 1},
        {"record under a heading", "Tarvin 2.1\n" + Lines({kExample}), 4, 2},
        {"end-of-file record only", ":00000001FF\n", 5, 0},
        {"web page", "<html><body>Firmware</body></html>\n", 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Load(c.text));
        EXPECT_EQ(load.refusal.code, static_cast<LoadError>(c.code));
        EXPECT_EQ(load.refusal.line, c.line);
    }
}

TEST_F(HexLoading, FailedLoadAfterAGoodOneCannotBeSent)
{
    const std::string good = Write("good.hex", Bytes(Lines({kExample, kEndOfFile})));
    const std::string bad = Write("bad.hex", Bytes(":0102000099FF\n"));
    ASSERT_TRUE(LoadPath(good));

    EXPECT_FALSE(LoadPath(bad));
    EXPECT_FALSE(load.loaded());
    EXPECT_EQ(load.refusal.code, LoadError::LOAD_BAD_RECORD);
    EXPECT_STREQ(LoadErrorText(load.refusal.code), "Error: File contains a bad record.");

    // Loading the good file again makes it sendable again.
    ASSERT_TRUE(LoadPath(good));
    EXPECT_EQ(Sent(), kExampleSent);
}

// An image is a value: loading the next file leaves one handed out before as it was, so
// a transfer under way keeps sending the file it started with.
TEST_F(HexLoading, ImageHandedOutOutlivesTheNextLoad)
{
    ASSERT_TRUE(Load(Lines({kExample, kEndOfFile})));
    const Firmware first = image();
    ASSERT_TRUE(Load(":021000001122BB\n"));
    EXPECT_EQ(Sent(), (ByteList{0x11, 0x22}));
    EXPECT_EQ(first.length, 8);
    EXPECT_EQ(first.checksum, 0xFFFFFFDEu);
    unsigned char chunk[8];
    ASSERT_EQ(first.bytes_at(0, chunk, 8), 8);
    EXPECT_EQ(ByteList(chunk, chunk + 8), kExampleSent);
}

TEST_F(HexLoading, RawBinaryFileSendsFrom0x1000ToItsLastByte)
{
    // 0x1000..0x1007 hold 01..08, like the worked example.
    std::string bytes = BinaryOf(0x1000);
    for (char b = 1; b <= 8; ++b)
        bytes += b;
    ASSERT_TRUE(Load(bytes, "firmware.bin")) << console;
    EXPECT_FALSE(load.is_hex);
    EXPECT_EQ(image().start_address, 0x1000);
    EXPECT_EQ(image().hdr_byte_1, 0x03);
    EXPECT_EQ(image().hdr_byte_2, 0x04);
    EXPECT_EQ(Sent(), kExampleSent);
    EXPECT_EQ(console, "Loaded 4104 bytes.\n"
                       "Read  0 lines.\n"
                       "Wrote  0 bytes.\n"
                       "Loaded 8 bytes.\n"
                       "Checksum 65502 bytes.\n");

    ASSERT_TRUE(Load(BinaryOf(0xFCFE), "largest.bin"));
    EXPECT_EQ(image().length, 60670);
    const ByteList sent = Sent();
    ASSERT_EQ(sent.size(), 60670u);
    EXPECT_EQ(sent[4], 0xEC);
    EXPECT_EQ(sent[5], 0xFE);
    EXPECT_EQ(sent[60669], 0xFD);
    EXPECT_EQ(image().checksum & 0xFFFF, 63131u);
}

// Raw binary images with text-like parts still load: one byte that is no text is enough.
TEST_F(HexLoading, BinaryImagesThatResembleTextStillLoad)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"prose with one NUL", Prose().substr(0, 2048) + '\0' + Prose().substr(0, 2100)},
        {"prose with a ^Z before its end", Prose().substr(0, 2048) + "\x1A" + Prose().substr(0, 2100)},
        {"a UTF-16 mark before binary", "\xFF\xFE" + BinaryOf(0x1100).substr(2)},
        {"a UTF-32 mark before binary", std::string("\0\0\xFE\xFF", 4) + BinaryOf(0x1100).substr(4)},
        {"UTF-16 text with a NUL character", Wide(Prose(), 2, false) + std::string(2, '\0')},
        // Many zero bytes, even every other one, do not make text.
        {"mostly zeros", "r\n" + std::string(0x2000, '\0') + "\x01"},
        {"16-bit words",
         [] {
             std::string words;
             for (int k = 0; k < 0x1200; ++k)
                 words += std::string{char(k * 7), '\0'};
             return words;
         }()},
        {"16-bit words of ASCII without a line end",
         [] {
             std::string words = std::string{' ', '\n'};
             for (int k = 0; words.size() < 0x1200; ++k)
                 words += std::string{char(0x20 + k % 0x5F), '\0'};
             return words;
         }()},
        {"UTF-16 text without a mark, then a control character",
         Wide(Prose().substr(0, 3000), 2, false, false) + std::string{'\x01', '\0'}},
        {"\"MZ\" without a PE header", "MZ" + BinaryOf(0x1100).substr(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(c.bytes, "firmware.bin")) << console;
        EXPECT_FALSE(load.is_hex);
        EXPECT_EQ(image().length, int(c.bytes.size()) - 0x1000);
        EXPECT_EQ(image().at(0x1010), (unsigned char)c.bytes[0x1010]);
    }
}

// The reader in memory takes the bytes as given; the file is read in slices of 128 KiB.
TEST_F(HexLoading, ReaderInMemoryNeedsNoFile)
{
    const std::string text = Lines({kExample, kEndOfFile});
    load = loader.LoadData(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    console = load.console;
    EXPECT_EQ(Sent(), kExampleSent);
    EXPECT_TRUE(ConsoleHasLine("Checksum 65502 bytes.")) << console;

    load = loader.LoadData(nullptr, 0);
    EXPECT_EQ(load.refusal.code, LoadError::LOAD_NO_DATA);
    EXPECT_FALSE(load.loaded());
}
