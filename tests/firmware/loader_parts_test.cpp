// The loader's parts on their own: the lines a source hands out, and what the image
// builder stores, refuses and builds. The records and the report are held by the loads
// in hex_loader_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/image_builder.h"
#include "firmware/line_source.h"
#include "firmware/load_report.h"

// Every line NextLine hands out of text, as "line:text", then how the data ended.
static std::vector<std::string> NextLines(const std::string& text, int max = 16)
{
    LineSource source;
    source.StartMemory(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    size_t head_size = 0;
    source.FirstSlice(&head_size);
    std::vector<std::string> lines;
    std::vector<char> line(size_t(max) + 1);
    int number = 0;
    for (;;) {
        const int len = source.NextLine(line.data(), max, number);
        if (source.line_end() != LineSource::LINE_READ) {
            lines.push_back(source.line_end() == LineSource::LINE_TOO_LONG
                                ? std::to_string(number) + ":too long"
                                : "end");
            break;
        }
        lines.push_back(std::to_string(number) + ":" + std::string(line.data(), size_t(len)));
    }
    source.EndMemory();
    return lines;
}

TEST(LineSource, LineEndsBlankLinesAndLinesTooLong)
{
    using Lines = std::vector<std::string>;
    const struct
    {
        const char* what;
        std::string text;
        Lines lines;
    } cases[] = {
        {"LF and CR LF", "a\nb\r\nc\n", {"1:a", "2:b", "3:c", "end"}},
        {"a last line without a line end", "a\nb", {"1:a", "2:b", "end"}},
        {"blank lines are counted, not handed out", "a\n\n \t\r\nb\n", {"1:a", "4:b", "end"}},
        {"trailing blanks are cut", "a \t\nb\r\r\n", {"1:a", "2:b", "end"}},
        {"CR CR LF keeps one CR, cut as a blank", "a\r\r\nb\n", {"1:a", "2:b", "end"}},
        {"a CR alone is dropped, no line end", "a\rb\n", {"1:ab", "end"}},
        {"the longest line, shorter than the most",
         std::string(15, 'x') + "\n",
         {"1:" + std::string(15, 'x'), "end"}},
        {"a line too long", "a\n" + std::string(16, 'x') + "\nb\n", {"1:a", "2:too long"}},
        {"nothing", "", {"end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NextLines(c.text), c.lines);
    }
}

// A line that crosses from one slice into the next reads whole.
TEST(LineSource, ALineAcrossTheSliceBorder)
{
    std::string blank_lines;
    while (blank_lines.size() + 2 < size_t(FIRMWARE_BUFFER_SIZE))
        blank_lines += " \n";
    // "abcdef" from two bytes before the border on.
    ASSERT_EQ(blank_lines.size(), size_t(FIRMWARE_BUFFER_SIZE) - 2);
    const int before = int(blank_lines.size() / 2);
    EXPECT_EQ(NextLines(blank_lines + "abcdef\nz\n"),
              (std::vector<std::string>{std::to_string(before + 1) + ":abcdef",
                                        std::to_string(before + 2) + ":z", "end"}));
}

// The lines after the end-of-file record that hold more than filler, from line 10 on, as
// "line:text"; a line too long for the buffer of 16 whole, however long.
TEST(LineSource, LinesWithContentAfterAPoint)
{
    using Lines = std::vector<std::string>;
    const std::string past_the_slice(size_t(FIRMWARE_BUFFER_SIZE) + 10, ' ');
    const struct
    {
        const char* what;
        std::string text;
        Lines lines;
    } cases[] = {
        {"nothing", "", {}},
        {"filler alone", " \r\n\x1A\n\f\v\t", {}},
        {"a NUL is filler", std::string("\n\0\nx\n\n", 6), {"12:x"}},
        {"each counted", "\n\nx\n\ny", {"12:x", "14:y"}},
        {"trailing blanks cut", "x \t\r\n", {"10:x"}},
        {"the longest line", std::string(15, 'x') + "\n", {"10:" + std::string(15, 'x')}},
        {"too long, then the next", std::string(16, 'x') + "\ny", {"10:too long", "11:y"}},
        {"too long, of filler", std::string(40, '\0') + "\ny", {"11:y"}},
        {"too long, its content past the buffer", std::string(40, ' ') + "q\r\ny", {"10:too long", "11:y"}},
        {"too long, its content past the slice", past_the_slice + "q\ny\n", {"10:too long", "11:y"}},
        {"too long, filler past the slice", past_the_slice + "\ny\n", {"11:y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineSource source;
        source.StartMemory(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size());
        size_t size = 0;
        source.FirstSlice(&size);
        Lines lines;
        char line[16];
        int number = 9;
        while (const int len = source.NextLineWithContent(line, 16, number))
            lines.push_back(std::to_string(number) + ":" +
                            (source.line_end() == LineSource::LINE_TOO_LONG
                                 ? "too long"
                                 : std::string(line, size_t(len))));
        EXPECT_EQ(lines, c.lines);
        source.EndMemory();
    }
}

TEST(ImageBuilder, StoresInsideTheWindowAndStopsAtItsEdges)
{
    // As large as a record's data can be: the compiler cannot see that no row below stores
    // more than 16 bytes, and Store copies the usual 32 word by word.
    const unsigned char bytes[255] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const struct
    {
        const char* what;
        int64_t first;
        int count;
        int64_t refused; // ImageBuilder::kStored when all is stored
        int stored;
        int32_t lowest, highest;
    } cases[] = {
        {"inside", 0x1000, 16, ImageBuilder::kStored, 16, 0x1000, 0x100F},
        {"the last address", 0xFCFD, 1, ImageBuilder::kStored, 1, 0xFCFD, 0xFCFD},
        {"below the window", 0x0FFF, 1, 0x0FFF, 0, 0xFFFF, 0},
        {"across the lower edge", 0x0FF8, 16, 0x0FF8, 0, 0xFFFF, 0},
        {"0xFCFE", 0xFCFE, 1, 0xFCFE, 0, 0xFFFF, 0},
        {"0xFCFF alone is passed over", 0xFCFF, 1, ImageBuilder::kStored, 0, 0xFFFF, 0},
        {"across the upper edge, up to it", 0xFCF0, 16, 0xFCFE, 14, 0xFCF0, 0xFCFD},
        {"past the upper edge", 0xFD00, 2, 0xFD00, 0, 0xFFFF, 0},
        {"no bytes", 0x1000, 0, ImageBuilder::kStored, 0, 0xFFFF, 0},
    };
    ImageBuilder builder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        builder.Start();
        int stored = 0;
        EXPECT_EQ(builder.Store(c.first, bytes, c.count, stored), c.refused);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(builder.lowest(), c.lowest);
        EXPECT_EQ(builder.highest(), c.highest);
    }
}

// The header bytes are the file's own, the length goes over 0x1004/0x1005, gaps are 0,
// and the checksum is over what goes out; the later of two records is kept, and said.
TEST(ImageBuilder, BuildsTheImageThatGoesOut)
{
    ImageBuilder builder;
    LoadReport report;
    report.Start();
    builder.Start();
    const unsigned char first[8] = {0x11, 0x22, 0xAA, 0xBB, 0xFF, 0xFF, 0x33, 0x44};
    const unsigned char later[1] = {0x55};
    int stored = 0;
    builder.NoteOverwrites(1, 0x1000, first, 8, report);
    ASSERT_EQ(builder.Store(0x1000, first, 8, stored), ImageBuilder::kStored);
    builder.NoteOverwrites(2, 0x1001, later, 1, report);
    ASSERT_EQ(builder.Store(0x1001, later, 1, stored), ImageBuilder::kStored);
    ASSERT_EQ(builder.Store(0x1009, later, 1, stored), ImageBuilder::kStored);
    EXPECT_TRUE(builder.HeaderByteWritten(0));
    EXPECT_TRUE(builder.HeaderByteWritten(1));

    const Firmware image = builder.Build("text");
    const std::vector<unsigned char> sent = {0x11, 0x55, 0xAA, 0xBB, 0x00, 0x0A, 0x33, 0x44, 0x00, 0x55};
    EXPECT_EQ(image.bytes, sent);
    EXPECT_EQ(image.length, 10);
    EXPECT_EQ(image.start_address, FIRMWARE_START);
    EXPECT_EQ(image.hdr_byte_1, 0xAA);
    EXPECT_EQ(image.hdr_byte_2, 0xBB);
    unsigned sum = 0;
    for (unsigned char b : sent)
        sum += b;
    EXPECT_EQ(image.checksum, ~sum);
    EXPECT_EQ(image.description, "text");

    const LoadResult result = report.Finish(true);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].text, "line 2 writes other values over 1 byte of line 1 at address 0x1001; "
                                       "the later values are kept");
}
