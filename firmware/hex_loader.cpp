#include "firmware/hex_loader.h"
#include "text/translation.h"

#include "firmware/device_signature.h"
#include "firmware/hex_record.h"
#include "firmware/hexdigits.h"
#include "firmware/raw_image.h"
#include "firmware/text_check.h"

#include <cstring>
#include <memory>

// How much of the text after the signature to keep. The window decodes it as
// UTF-8, where one cut sequence would lose the whole text.
static size_t DescriptionLength(const char* text, size_t available, size_t max)
{
    if (available <= max)
        return available;
    size_t n = max;
    for (int k = 0; k < 3 && n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80; ++k)
        --n;
    return n;
}

HexLoader::HexLoader() = default;

LoadResult HexLoader::LoadFile(const char* path)
{
    report.Start();
    LoadResult& result = report.result();
    if (!source.OpenFile(path)) {
        result.opened = false;
        result.refusal.code = LoadError::LOAD_CANT_OPEN;
        if (path)
            result.refusal.system_reason = source.Failure();
        return report.Finish(false);
    }
    bool ok = Load();
    source.CloseFile();
    if (source.ReadFailed()) {
        // The data ended early; what was read is not the file.
        result.refusal = LoadRefusal();
        report.RefuseUnreadable();
        result.refusal.system_reason = source.Failure();
        ok = false;
    }
    return report.Finish(ok);
}

LoadResult HexLoader::LoadData(const unsigned char* data, size_t size)
{
    report.Start();
    source.StartMemory(data, size);
    const bool ok = Load();
    source.EndMemory();
    return report.Finish(ok);
}

bool HexLoader::Load()
{
    builder.Start();
    description.clear();
    const bool ok = Read();
    LoadResult& result = report.result();
    result.lowest_address = builder.lowest();
    result.highest_address = builder.highest();
    return ok;
}

bool HexLoader::Read()
{
    // The first slice is all the raw binary reader takes, and what tells text from an image.
    size_t head_size = 0;
    const unsigned char* const head = source.FirstSlice(&head_size);
    // An archive or a program may hold the firmware, but is never the image itself.
    if (const char* reason = ContainerFormat(head, head_size))
        return report.RefuseNotHex(reason);
    if (const char* reason = MarkedUnicodeText(head, head_size))
        return report.RefuseNotHex(reason);
    if (const char* reason = UnmarkedUnicodeText(head, head_size))
        return report.RefuseNotHex(reason);
    if (IsBlankText(head, head_size))
        return report.RefuseNoData();

    char line[HexRecord::kLongestLine + 1];
    int line_number = 1;
    int len = source.ReadLine(line, sizeof line);
    if (len == 0 && source.line_end() == LineSource::LINE_TOO_LONG)
        return RefuseFirstLine(head, head_size);
    if (len == 0)
        return report.RefuseUnreadable();

    // Editors on some systems open a UTF-8 text with a byte order mark.
    if (len >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0) {
        len -= 3;
        std::memmove(line, line + 3, size_t(len));
    }

    char signature[17];
    setDeviceString(signature);
    const bool signed_file = len >= 16 && std::memcmp(line, signature, 16) == 0;
    if (signed_file) {
        // The 17th character only separates the signature from the text.
        if (len > 17)
            description.assign(line + 17, DescriptionLength(line + 17, size_t(len) - 17, DESCRIPTION_MAX));
        len = source.NextLine(line, sizeof line, line_number);
        if (source.line_end() == LineSource::LINE_END_OF_DATA)
            return report.RefuseNoData();
        if (source.line_end() == LineSource::LINE_TOO_LONG)
            return report.RefuseRecord(line_number, "the line is longer than any record");
    }

    const bool hex = len >= 3 && line[0] == ':' && ishexdigit((unsigned char)line[1]) &&
                     ishexdigit((unsigned char)line[2]);
    if (hex) {
        report.result().is_hex = true;
        while (len > 0 && IsBlank(line[len - 1]))
            --len;
        return ReadRecords(line, len, line_number);
    }
    // A signed file is Intel HEX by its own claim; never send it as raw bytes.
    if (signed_file)
        return report.RefuseRecord(line_number, "the line is not an Intel HEX record");

    // The first line read lies inside the first slice, which is still there.
    report.result().is_hex = false;
    if (!ReadRawImage(head, head_size, builder, report))
        return false;
    return Derive(0, 0);
}

bool HexLoader::ReadRecords(char* line, int len, int line_number)
{
    LoadResult& result = report.result();
    int records = 0;
    int stored = 0;
    // Set by the extended address records, added to every data address after them.
    int64_t base = 0;
    HexRecord record;
    for (;;) {
        ++records;
        if (const char* fault = record.Decode(line, len))
            return report.RefuseRecord(line_number, fault);

        const int count = record.count();
        const int type = record.type();
        if (type != 0) {
            report.NotData(line, len, type, count, record.address());
            if (type > 5 && count > 0) {
                if (result.undefined_records.size() < LoadResult::kUndefinedRecordsKept)
                    result.undefined_records.push_back({line_number, type, count});
                ++result.undefined_record_count;
            }
            if (type == 1) {
                result.end_record_seen = true;
                result.end_record_line = line_number;
                if (count > 0)
                    report.WarnEndRecordData(line_number, count);
                NoteLinesAfterEnd(line, line_number);
                break;
            }
            if (type == 2)
                base = record.extended() << 4;
            else if (type == 4)
                base = record.extended() << 16;
        } else {
            const int64_t first = base + record.address();
            builder.NoteOverwrites(line_number, first, record.data(), count, report);
            const int64_t refused = builder.Store(first, record.data(), count, stored);
            if (refused != ImageBuilder::kStored)
                return report.RefuseAddress(line_number, refused);
        }

        len = source.NextLine(line, HexRecord::kLongestLine + 1, line_number);
        if (source.line_end() == LineSource::LINE_END_OF_DATA)
            break;
        if (source.line_end() == LineSource::LINE_TOO_LONG)
            return report.RefuseRecord(line_number, "the line is longer than any record");
    }

    result.lines_read = line_number;
    for (int i = 0; i < 2; ++i)
        result.header_byte_written[i] = builder.HeaderByteWritten(i);
    builder.WarnOfOverwritesLeftOut(report);
    report.NotDataLeftOut();
    result.lowest_address = builder.lowest();
    result.highest_address = builder.highest();
    report.AddressLines();
    if (stored == 0)
        return report.RefuseNoData();
    return Derive(records, stored);
}

void HexLoader::NoteLinesAfterEnd(char* line, int end_line)
{
    LoadResult& result = report.result();
    // Data records after the end are what a file cut by a stray end record leaves out;
    // anything else there is only ignored. A malformed record is no data record.
    int first = 0, last = 0, others = 0;
    HexRecord record;
    int line_number = end_line;
    for (;;) {
        const int len = source.NextLineWithContent(line, HexRecord::kLongestLine + 1, line_number);
        if (len == 0)
            break;
        const bool data = source.line_end() != LineSource::LINE_TOO_LONG && !record.Decode(line, len) &&
                          record.type() == 0 && record.count() > 0;
        if (data) {
            ++result.data_records_after_end;
            result.data_bytes_after_end += record.count();
            continue;
        }
        first = others++ ? first : line_number;
        last = line_number;
    }
    if (others > 0)
        report.WarnLinesAfterEnd(end_line, first, last, others, result.data_records_after_end > 0);
}

bool HexLoader::RefuseFirstLine(const unsigned char* head, size_t head_size)
{
    // The reader takes CR alone as no line end: such a file reads as one long line.
    return report.RefuseRecord(1, LinesEndInCrAlone(head, head_size, HexRecord::kLongestLine)
                                      ? "the lines end in CR alone, which Intel HEX does not use: "
                                        "save the file with LF or CR LF line ends"
                                      : "the line is longer than any record");
}

bool HexLoader::Derive(int lines_read, int bytes_written)
{
    Firmware firmware = builder.Build(description);
    report.ImageLines(lines_read, bytes_written, firmware.length, firmware.checksum);
    report.result().image = std::move(firmware);
    return true;
}

LoadResult LoadHexFile(const char* path)
{
    return std::make_unique<HexLoader>()->LoadFile(path);
}

LoadResult LoadHexData(const unsigned char* data, size_t size)
{
    return std::make_unique<HexLoader>()->LoadData(data, size);
}
