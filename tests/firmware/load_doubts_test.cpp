#include "tests/firmware/firmware_test_files.h"

#include "firmware/load_doubts.h"

// 01..08 at 0x1000..0x1007, and the end-of-file record.
static const std::string kData = ":081000000102030405060708C4\n";
static const std::string kEnd = ":00000001FF\n";

static std::string Doubts(const LoadResult& load)
{
    std::string said;
    for (const LoadDoubt& doubt : LoadDoubts(load))
        said += std::to_string(int(doubt.kind)) + "@" + std::to_string(doubt.line) + " " + doubt.text + "\n";
    return said;
}

TEST(LoadDoubts, EachDoubtWithItsLine)
{
    std::string twelve_undefined;
    for (int i = 0; i < 12; ++i)
        twelve_undefined += Record(0x06, 0, {0xAA}) + "\n";
    const struct
    {
        const char* name;
        std::string text;
        std::string doubts; // kind@line text, one a line
    } cases[] = {
        {"complete file", kData + kEnd, ""},
        {"signed, with blank lines", "ORVANE-TARVIN-01 OS\n\n" + kData + "\n" + kEnd, ""},
        {"cut short at a line end", kData + Record(0, 0x1008, {9, 10}) + "\n",
         "0@2 the file has no end-of-file record, so it may have been cut short: 2 lines were read\n"},
        {"one line, no line end", ":081000000102030405060708C4",
         "0@1 the file has no end-of-file record, so it may have been cut short: 1 line was read\n"},
        {"lines counted with the signature and blank lines", "ORVANE-TARVIN-01 OS\n" + kData + "\n\n",
         "0@4 the file has no end-of-file record, so it may have been cut short: 4 lines were read\n"},
        // A stray end-of-file record: every sound data record after it is left out, whatever its address.
        {"a data record after the end-of-file record", kData + kEnd + Record(0, 0x1008, {9, 10}) + "\n",
         "1@2 the end-of-file record on line 2 is followed by 1 data record: its 2 data bytes are left "
         "out\n"},
        {"one byte after it", kData + kEnd + Record(0, 0x1008, {9}) + "\n",
         "1@2 the end-of-file record on line 2 is followed by 1 data record: its 1 data byte is left out\n"},
        {"data records among other lines, past blank ones",
         "ORVANE-TARVIN-01 OS\n" + kData + kEnd + "\n\n" + Record(0, 0x1008, {9, 10}) + "\nnotes\n" +
             Record(4, 0, {0, 1}) + "\n" + Record(0, 0x0000, {1, 2, 3}) + "\n" + kEnd,
         "1@3 the end-of-file record on line 3 is followed by 2 data records: their 5 data bytes are left "
         "out\n"},
        // Only a record that would load is data left out; the rest are warnings.
        {"after the end: a bad checksum, no bytes, other types, padding",
         kData + kEnd + ":0110080009DD\n" + Record(0, 0x1008, {}) + "\n" + Record(0x06, 0, {1}) + "\n" +
             Record(1, 0, {}) + "\n" + std::string(3, '\0') + "\x1A",
         ""},
        {"undefined types that carry data",
         kData + Record(0x06, 0x1000, {1, 2}) + "\n" + Record(0xFF, 0x2000, {3}) + "\n" + kEnd,
         "2@2 line 2 holds a record of type 0x06, which Intel HEX does not define; its 2 data bytes are "
         "left out\n"
         "2@3 line 3 holds a record of type 0xFF, which Intel HEX does not define; its 1 data byte is left "
         "out\n"},
        {"undefined type without data, and defined types",
         kData + Record(0x06, 0, {}) + "\n" + Record(0x03, 0, {0, 0, 0x10, 0}) + "\n" +
             Record(0x05, 0, {0, 0, 0x10, 0}) + "\n" + kEnd,
         ""},
        {"past the first ten undefined records, a sum", kData + twelve_undefined + kEnd,
         [] {
             std::string said;
             for (int line = 2; line < 12; ++line)
                 said += "2@" + std::to_string(line) + " line " + std::to_string(line) +
                         " holds a record of type 0x06, which Intel HEX does not define; its 1 data byte is "
                         "left out\n";
             return said + "2@0 2 more records of undefined types carry data that is left out\n";
         }()},
        {"data from 0x8000", Record(0, 0x8000, {1, 2, 3}) + "\n" + kEnd,
         "3@0 no record writes the header bytes at 0x1002 and 0x1003 (the data begins at 0x8000): the "
         "header carries 0x00 in their place\n"},
        {"data from 0x1003", Record(0, 0x1003, {1, 2, 3}) + "\n" + kEnd,
         "3@0 no record writes the header byte at 0x1002 (the data begins at 0x1003): the header carries "
         "0x00 in its place\n"},
        {"two bytes only", Record(0, 0x1000, {1, 2}) + "\n" + kEnd,
         "3@0 no record writes the header bytes at 0x1002 and 0x1003 (the data begins at 0x1000): the "
         "header carries 0x00 in their place\n"},
        {"all at once, in the order of their kinds",
         Record(0x07, 0, {1}) + "\n" + Record(0, 0x8000, {1}) + "\n",
         "0@2 the file has no end-of-file record, so it may have been cut short: 2 lines were read\n"
         "2@1 line 1 holds a record of type 0x07, which Intel HEX does not define; its 1 data byte is left "
         "out\n"
         "3@0 no record writes the header bytes at 0x1002 and 0x1003 (the data begins at 0x8000): the "
         "header carries 0x00 in their place\n"},
        // A raw image carries its header bytes itself and has no records to end.
        {"raw binary image", "r\n" + std::string(0x1010, '\xA5'), ""},
        // Nothing loaded, nothing to doubt.
        {"refused file", ":010FFF0042AF\n", ""},
    };
    HexLoader loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = Bytes(c.text);
        const LoadResult load = loader.LoadData(bytes.data(), bytes.size());
        EXPECT_EQ(Doubts(load), c.doubts);
    }
}

// The notes a user reads before sending: the doubts, then the loader's warnings.
TEST(LoadDoubts, NotesAreTheDoubtsThenTheWarnings)
{
    const auto bytes = Bytes(Record(0, 0x1000, {1, 2, 3, 4}) + "\n" + Record(0, 0x1002, {9}) + "\n");
    const LoadResult load = LoadHexData(bytes.data(), bytes.size());
    ASSERT_TRUE(load.loaded());
    const std::vector<std::string> notes = LoadNoteTexts(load);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], LoadDoubts(load)[0].text);
    EXPECT_EQ(notes[1], load.warnings[0].text);
}
