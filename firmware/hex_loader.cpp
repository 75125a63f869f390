#include "firmware/hex_loader.h"

#include "firmware/device_signature.h"
#include "firmware/hexdigits.h"
#include "firmware/text_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>


static bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Value of each hex digit of either case; 0x10 marks a character that is none.
struct HexValues
{
    unsigned char of[256];
    HexValues()
    {
        std::memset(of, 0x10, sizeof of);
        for (int c = 0; c < 256; ++c) {
            const char digit = char(c);
            if (ishexdigit((unsigned char)c))
                of[c] = (unsigned char)hextoint(&digit, 1);
        }
    }
};
static const HexValues hex_values;

// Decodes a record line into its bytes (count, address high and low, type, data,
// checksum); returns why it cannot be stored, or nullptr when it is sound.
static const char* DecodeRecord(const char* line, int len, unsigned char* bytes)
{
    if (line[0] != ':')
        return "the line does not begin with ':'";
    if (len < 11)
        return "the line is shorter than a record";
    const unsigned char* digits = reinterpret_cast<const unsigned char*>(line) + 1;
    const int pairs = (len - 1) / 2;
    unsigned bad = 0;
    unsigned sum = 0;
    for (int i = 0; i < pairs; ++i) {
        const unsigned high = hex_values.of[digits[2 * i]];
        const unsigned low = hex_values.of[digits[2 * i + 1]];
        bad |= high | low;
        const unsigned char value = (unsigned char)(high << 4 | low);
        bytes[i] = value;
        sum += value;
    }
    if ((len - 1) % 2)
        bad |= hex_values.of[digits[len - 2]];
    if (bad & 0x10)
        return "a character that is not a hex digit";
    const int count = bytes[0];
    const int needed = 11 + 2 * count;
    if (len < needed)
        return "the line is shorter than its byte count requires";
    // Also catches records run together by stray CRs.
    if (len > needed)
        return "characters follow the record's checksum";
    if (sum & 0xFF)
        return "checksum mismatch";
    const int type = bytes[3];
    if ((type == 2 || type == 4) && count != 2)
        return "extended address record without 2 data bytes";
    return nullptr;
}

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

int HexLoader::FillBuffer(int empty)
{
    if (empty) {
        buffer_count = 0;
        return 0;
    }
    buffer_index = 0;
    if (memory) {
        const size_t left = memory_size - memory_used;
        const size_t n = left < sizeof read_buffer ? left : sizeof read_buffer;
        slice = memory + memory_used;
        memory_used += n;
        buffer_count = int64_t(n);
        return int(n);
    }
    // Whole slices, so that the first one is all a raw binary image can use.
    slice = read_buffer;
    size_t total = 0;
    while (file.IsOpened() && total < sizeof read_buffer) {
        const long long n = file.Read(read_buffer + total, sizeof read_buffer - total);
        if (n < 0) {
            // The data ends here; the load is refused for it afterwards.
            read_failed = true;
            break;
        }
        if (n == 0)
            break;
        total += size_t(n);
    }
    buffer_count = int64_t(total);
    return int(total);
}

int HexLoader::GetCh(char* c)
{
    if (buffer_count == 0)
        FillBuffer(0);
    if (buffer_count == 0)
        return 0;
    *c = char(slice[buffer_index]);
    ++buffer_index;
    --buffer_count;
    return 1;
}

int HexLoader::ReadLine(char* buffer, int max)
{
    if (buffer_count == 0)
        FillBuffer(0);
    // The usual line lies whole in the slice, ends in LF or CR LF and holds no other CR:
    // take it in one piece.
    const unsigned char* at = slice + buffer_index;
    const size_t look = size_t(buffer_count) < size_t(max) + 1 ? size_t(buffer_count) : size_t(max) + 1;
    if (const void* lf = std::memchr(at, '\n', look)) {
        const size_t taken = size_t(static_cast<const unsigned char*>(lf) - at);
        const size_t len = taken > 0 && at[taken - 1] == '\r' ? taken - 1 : taken;
        if (len < size_t(max) && !std::memchr(at, '\r', len)) {
            std::memcpy(buffer, at, len);
            buffer_index += int32_t(taken + 1);
            buffer_count -= int64_t(taken + 1);
            line_end = LINE_READ;
            return int(len);
        }
    }

    int count = 0;
    char c;
    while (count < max) {
        if (!GetCh(&c)) {
            // A last line without a line end is still a line.
            line_end = count > 0 ? LINE_READ : LINE_END_OF_DATA;
            return count;
        }
        if (c == '\r' && !GetCh(&c)) {
            line_end = LINE_READ;
            return count;
        }
        if (c == '\n') {
            line_end = LINE_READ;
            return count;
        }
        buffer[count++] = c;
    }
    line_end = LINE_TOO_LONG;
    return 0;
}

bool HexLoader::OpenFile(const char* path)
{
    return path != nullptr && file.Open(FilePath(path));
}

int HexLoader::NextLine(char* line, int& line_number)
{
    for (;;) {
        int len = ReadLine(line, LONGEST_LINE + 1);
        if (line_end == LINE_END_OF_DATA)
            return 0;
        ++line_number;
        if (line_end == LINE_TOO_LONG)
            return 0;
        while (len > 0 && IsBlank(line[len - 1]))
            --len;
        if (len > 0)
            return len;
    }
}

bool HexLoader::RefuseRecord(int line_number, const char* reason)
{
    return Refuse(LoadError::LOAD_BAD_RECORD, "Bad record on line " + std::to_string(line_number) + ": " + reason,
                  line_number);
}

bool HexLoader::RefuseText(const char* reason)
{
    return Refuse(LoadError::LOAD_NOT_HEX, reason);
}

bool HexLoader::RefuseAddress(int line_number, int64_t address)
{
    if (address < FIRMWARE_START)
        Refuse(LoadError::LOAD_LOW_ADDRESS, "Address out of range < 0x1000", line_number);
    else
        Refuse(LoadError::LOAD_HIGH_ADDRESS, "Address out of range > 0xFCFD", line_number);
    PrintRefusal("Record on line " + std::to_string(line_number) + " stores address " +
                 std::to_string(address));
    return false;
}

LoadResult HexLoader::LoadFile(const char* path)
{
    result = LoadResult();
    if (!OpenFile(path)) {
        result.opened = false;
        result.refusal.code = LoadError::LOAD_CANT_OPEN;
        return Finish(false);
    }
    bool ok = Load();
    file.Close();
    if (read_failed) {
        // The data ended early; what was read is not the file.
        result.refusal = LoadRefusal();
        Refuse(LoadError::LOAD_CANT_OPEN, "Can't read from file");
        ok = false;
    }
    return Finish(ok);
}

LoadResult HexLoader::LoadData(const unsigned char* data, size_t size)
{
    result = LoadResult();
    static const unsigned char nothing = 0;
    memory = data ? data : &nothing;
    memory_size = data ? size : 0;
    memory_used = 0;
    const bool ok = Load();
    memory = nullptr;
    slice = read_buffer;
    FillBuffer(1);
    return Finish(ok);
}

bool HexLoader::Load()
{
    console_left_out = 0;
    overwrites_said = 0;
    overwrites_left_out = 0;
    if (written_high >= written_low)
        std::fill(written_by.begin() + written_low, written_by.begin() + written_high + 1, 0);
    written_low = FIRMWARE_LAST + 1;
    written_high = -1;
    FillBuffer(1);
    std::fill(image.begin(), image.end(), 0);
    description.clear();
    length = 0;
    start_address = 0;
    read_failed = false;

    // The first slice is all the raw binary reader takes, and what tells text from an image.
    FillBuffer(0);
    const unsigned char* const head = slice;
    const size_t head_size = size_t(buffer_count);
    // An archive or a program may hold the firmware, but is never the image itself.
    if (const char* reason = ContainerFormat(head, head_size))
        return RefuseText(reason);
    if (const char* reason = MarkedUnicodeText(head, head_size))
        return RefuseText(reason);
    if (const char* reason = UnmarkedUnicodeText(head, head_size))
        return RefuseText(reason);
    if (IsBlankText(head, head_size)) {
        PrintRefusal("No firmware data in file");
        result.refusal.code = LoadError::LOAD_NO_DATA;
        return false;
    }

    char line[LONGEST_LINE + 1];
    int line_number = 1;
    int len = ReadLine(line, sizeof line);
    if (len == 0 && line_end == LINE_TOO_LONG)
        return RefuseFirstLine(head, head_size);
    if (len == 0) {
        PrintRefusal("Can't read from file");
        result.refusal.code = LoadError::LOAD_CANT_OPEN;
        return false;
    }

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
        len = NextLine(line, line_number);
        if (line_end == LINE_END_OF_DATA) {
            PrintRefusal("No firmware data in file");
            result.refusal.code = LoadError::LOAD_NO_DATA;
            return false;
        }
        if (line_end == LINE_TOO_LONG)
            return RefuseRecord(line_number, "the line is longer than any record");
    }

    const bool hex = len >= 3 && line[0] == ':' && ishexdigit((unsigned char)line[1]) &&
                     ishexdigit((unsigned char)line[2]);
    if (hex) {
        result.is_hex = true;
        while (len > 0 && IsBlank(line[len - 1]))
            --len;
        return ReadRecords(line, len, line_number);
    }
    // A signed file is Intel HEX by its own claim; never send it as raw bytes.
    if (signed_file)
        return RefuseRecord(line_number, "the line is not an Intel HEX record");

    // The first line read lies inside the first slice, which is still there.
    result.is_hex = false;
    if (!LoadBinaryData(head, head_size)) {
        PrintRefusal("Can't load file.");
        result.refusal.code = LoadError::LOAD_CANT_OPEN;
        return false;
    }
    // Text that holds Intel HEX records after a first line of something else (another
    // device's signature, a heading) would otherwise go out as raw bytes.
    if (const int record_line = HexRecordInBinary()) {
        return RefuseRecord(record_line, "an Intel HEX record in a file that does not begin like Intel HEX");
    }
    // A web page saved under the firmware's name, say.
    if (IsPlainText(head, head_size))
        return RefuseText("Text, not Intel HEX: line 1 does not begin with ':' and two hex digits");
    if (!BinarySendRange())
        return false;
    return Derive(0, 0);
}

bool HexLoader::ReadRecords(char* line, int len, int line_number)
{
    int records = 0;
    int stored = 0;
    // Set by the extended address records, added to every data address after them.
    int64_t base = 0;
    unsigned char bytes[(LONGEST_LINE + 1) / 2];
    for (;;) {
        ++records;
        if (const char* fault = DecodeRecord(line, len, bytes))
            return RefuseRecord(line_number, fault);

        const int count = bytes[0];
        const int address = bytes[1] << 8 | bytes[2];
        const int type = bytes[3];
        if (type != 0) {
            if (result.console.size() < kConsoleHold) {
                // Five lines for each such record: no temporaries.
                PrintText(line, size_t(len));
                Print("Can't write type = ", type);
                Print("  num_bytes = ", count);
                Print("  address   = ", address);
                Print("  type      = ", type);
            } else {
                console_left_out += 5;
            }
            if (type > 5 && count > 0) {
                if (result.undefined_records.size() < LoadResult::kUndefinedRecordsKept)
                    result.undefined_records.push_back({line_number, type, count});
                ++result.undefined_record_count;
            }
            if (type == 1) {
                result.end_record_seen = true;
                NoteLinesAfterEnd(line_number);
                break;
            }
            if (type == 2)
                base = int64_t(bytes[4] << 8 | bytes[5]) << 4;
            else if (type == 4)
                base = int64_t(bytes[4] << 8 | bytes[5]) << 16;
        } else {
            const int64_t first = base + address;
            NoteOverwrites(line_number, first, bytes + 4, count);
            const bool inside = first >= FIRMWARE_START && first + count - 1 <= FIRMWARE_LAST;
            if (inside && count > 0) {
                // The usual record: wholly inside the window.
                std::memcpy(image.data() + first, bytes + 4, size_t(count));
                if (first + count - 1 > result.highest_address)
                    result.highest_address = int32_t(first + count - 1);
                if (first < result.lowest_address)
                    result.lowest_address = int32_t(first);
                stored += count;
            } else {
                for (int i = 0; i < count; ++i) {
                    const int64_t a = first + i;
                    if (a > FIRMWARE_LAST) {
                        // Firmware files may carry a byte here; it lies past anything sent.
                        if (a == 0xFCFF)
                            continue;
                        return RefuseAddress(line_number, a);
                    }
                    if (a < FIRMWARE_START)
                        return RefuseAddress(line_number, a);
                    image[a] = bytes[4 + i];
                    if (a > result.highest_address)
                        result.highest_address = int32_t(a);
                    if (a < result.lowest_address)
                        result.lowest_address = int32_t(a);
                    ++stored;
                }
            }
        }

        len = NextLine(line, line_number);
        if (line_end == LINE_END_OF_DATA)
            break;
        if (line_end == LINE_TOO_LONG)
            return RefuseRecord(line_number, "the line is longer than any record");
    }

    result.lines_read = line_number;
    if (!written_by.empty())
        for (int i = 0; i < 2; ++i)
            result.header_byte_written[i] = written_by[size_t(0x1002 + i)] != 0;
    if (overwrites_left_out > 0)
        Warn({LoadWarning::OVERWRITTEN, last_overwrite_line, 0, -1, overwrites_left_out,
              std::to_string(overwrites_left_out) + " more " +
                  (overwrites_left_out == 1 ? "record writes" : "records write") +
                  " other values over bytes of earlier records, the last on line " +
                  std::to_string(last_overwrite_line) + "; the later values are kept"});
    if (console_left_out > 0)
        Print("Lines left out about records that are not data: ", console_left_out);
    Print("Lowest Address  = ", result.lowest_address);
    Print("Highest Address = ", result.highest_address);
    if (stored == 0) {
        PrintRefusal("No firmware data in file");
        result.refusal.code = LoadError::LOAD_NO_DATA;
        return false;
    }
    return Derive(records, stored);
}

static std::string HexAddress(int64_t address)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llX", (unsigned long long)address);
    return text;
}

void HexLoader::NoteOverwrites(int line, int64_t first, const unsigned char* bytes, int count)
{
    if (written_by.empty())
        written_by.assign(FIRMWARE_LAST + 1, 0);
    // The earlier records this one changes, in the order of their first byte changed.
    struct Earlier
    {
        int line;
        int64_t address;
        int count;
    } earlier[255];
    int earlier_count = 0;
    for (int i = 0; i < count; ++i) {
        const int64_t a = first + i;
        if (a < FIRMWARE_START || a > FIRMWARE_LAST)
            continue;
        int32_t& by = written_by[size_t(a)];
        if (by != 0 && image[a] != bytes[i]) {
            int k = 0;
            while (k < earlier_count && earlier[k].line != by)
                ++k;
            if (k == earlier_count)
                earlier[earlier_count++] = {by, a, 0};
            ++earlier[k].count;
        }
        by = line;
        if (a < written_low)
            written_low = a;
        if (a > written_high)
            written_high = a;
    }
    if (earlier_count == 0)
        return;
    if (overwrites_said >= kOverwriteWarnings) {
        ++overwrites_left_out;
        last_overwrite_line = line;
        return;
    }
    ++overwrites_said;
    for (int k = 0; k < earlier_count; ++k) {
        const Earlier& e = earlier[k];
        const std::string bytes_of = e.count == 1
                                         ? "1 byte of line " + std::to_string(e.line) + " at address "
                                         : std::to_string(e.count) + " bytes of line " +
                                               std::to_string(e.line) + ", the first at address ";
        Warn({LoadWarning::OVERWRITTEN, line, e.line, e.address, e.count,
              "line " + std::to_string(line) + " writes other values over " + bytes_of +
                  HexAddress(e.address) + "; the later values are kept"});
    }
}

// What may pad a file after its last line: blanks, a DOS end-of-file mark, NULs.
static bool IsFiller(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0x1A || c == 0;
}

void HexLoader::NoteLinesAfterEnd(int end_line)
{
    int line = end_line + 1;
    int first = 0, last = 0, count = 0;
    bool content = false;
    while (buffer_count > 0 || FillBuffer(0) > 0) {
        const unsigned char* const at = slice + buffer_index;
        const size_t n = size_t(buffer_count);
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = at[i];
            if (c == '\n') {
                if (content) {
                    first = count++ ? first : line;
                    last = line;
                    content = false;
                }
                ++line;
            } else if (!content && !IsFiller(c)) {
                content = true;
            }
        }
        buffer_index += int32_t(n);
        buffer_count = 0;
    }
    if (content) {
        first = count++ ? first : line;
        last = line;
    }
    if (count == 0)
        return;
    const std::string end = " the end-of-file record on line " + std::to_string(end_line);
    Warn({LoadWarning::AFTER_END, first, end_line, -1, count,
          count == 1 ? "line " + std::to_string(first) + " follows" + end + " and is ignored"
                     : std::to_string(count) + " lines follow" + end + " and are ignored (lines " +
                           std::to_string(first) + " to " + std::to_string(last) + ")"});
}
