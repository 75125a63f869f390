#include "firmware/hex_loader.h"
#include "transfer/translation.h"

#include "firmware/device_signature.h"
#include "firmware/hexdigits.h"
#include "firmware/text_check.h"

#include <algorithm>
#include <cstdint>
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

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "DecodeRecord packs bytes into words in little-endian order"
#endif

// Decodes a record line into its bytes (count, address high and low, type, data,
// checksum), byte i at record[4 + i], so that the data begin on a word's boundary at 8;
// returns why it cannot be stored, or nullptr when it is sound. The bytes go out a word
// at a time, as the data are read back at once: a word read over single byte stores
// would wait for them to reach the cache.
static const char* DecodeRecord(const char* line, int len, unsigned char* record)
{
    if (line[0] != ':')
        return "the line does not begin with ':'";
    if (len < 11)
        return "the line is shorter than a record";
    const unsigned char* digits = reinterpret_cast<const unsigned char*>(line) + 1;
    const int pairs = (len - 1) / 2;
    unsigned bad = 0;
    unsigned sum = 0;
    uint64_t word = 0;
    for (int i = 0; i < pairs; ++i) {
        const unsigned high = hex_values.of[digits[2 * i]];
        const unsigned low = hex_values.of[digits[2 * i + 1]];
        bad |= high | low;
        const unsigned value = (high << 4 | low) & 0xFF;
        sum += value;
        const int at = 4 + i;
        word |= uint64_t(value) << (8 * (at & 7));
        if ((at & 7) == 7) {
            std::memcpy(record + at - 7, &word, 8);
            word = 0;
        }
    }
    if ((4 + pairs) & 7)
        std::memcpy(record + ((4 + pairs) & ~7), &word, 8);
    unsigned char* const bytes = record + 4;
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

// Copies a record's data as DecodeRecord stored them, word by word: a wider read across
// two of its words would wait for them to reach the cache. The usual 16 or 32 bytes are
// spelt out, as a compiler makes a loop of them a block copy that costs more here.
static void CopyWord(unsigned char* to, const unsigned char* from)
{
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

static void CopyData(unsigned char* to, const unsigned char* data, int count)
{
    int k = 0;
    if (count >= 16) {
        CopyWord(to, data);
        CopyWord(to + 8, data + 8);
        k = 16;
    }
    if (count >= 32) {
        CopyWord(to + 16, data + 16);
        CopyWord(to + 24, data + 24);
        k = 32;
    }
    for (; k + 8 <= count; k += 8)
        CopyWord(to + k, data + k);
    for (; k < count; ++k)
        to[k] = data[k];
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
        const size_t n = left < size_t(FIRMWARE_BUFFER_SIZE) ? left : size_t(FIRMWARE_BUFFER_SIZE);
        slice = memory + memory_used;
        memory_used += n;
        buffer_count = int64_t(n);
        return int(n);
    }
    // Whole slices, so that the first one is all a raw binary image can use. The buffer
    // grows to a slice only as the file fills it: a small file needs a small one.
    if (!read_buffer) {
        read_buffer.reset(new unsigned char[kFirstBuffer]);
        read_buffer_size = kFirstBuffer;
    }
    size_t total = 0;
    while (file.IsOpened() && total < size_t(FIRMWARE_BUFFER_SIZE)) {
        if (total == read_buffer_size) {
            std::unique_ptr<unsigned char[]> larger(new unsigned char[2 * read_buffer_size]);
            std::memcpy(larger.get(), read_buffer.get(), total);
            read_buffer = std::move(larger);
            read_buffer_size *= 2;
        }
        const long long n = file.Read(read_buffer.get() + total, read_buffer_size - total);
        if (n < 0) {
            // The data ends here; the load is refused for it afterwards.
            read_failed = true;
            break;
        }
        if (n == 0)
            break;
        total += size_t(n);
    }
    slice = read_buffer.get();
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

// Where the first CR or LF lies in the n bytes at p; n when there is none. A word at a
// time: each line is searched once, and lines are short.
static size_t FirstBreak(const unsigned char* p, size_t n)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t word;
        std::memcpy(&word, p + k, 8);
        const uint64_t lf = word ^ (ones * '\n'), cr = word ^ (ones * '\r');
        // The lowest byte flagged is the first that is zero, in either.
        const uint64_t found = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
        if (found)
            return k + size_t(__builtin_ctzll(found) / 8);
    }
    for (; k < n; ++k)
        if (p[k] == '\n' || p[k] == '\r')
            return k;
    return n;
}

int HexLoader::ReadLine(char* buffer, int max)
{
    if (buffer_count == 0)
        FillBuffer(0);
    // The usual line lies whole in the slice, ends in LF or CR LF and holds no other CR:
    // take it in one piece.
    const unsigned char* at = slice + buffer_index;
    const size_t look = size_t(buffer_count) < size_t(max) + 1 ? size_t(buffer_count) : size_t(max) + 1;
    const size_t end = FirstBreak(at, look);
    if (end < look && (at[end] == '\n' || (end + 1 < look && at[end + 1] == '\n'))) {
        const size_t len = end;
        const size_t taken = at[end] == '\n' ? end : end + 1;
        if (len < size_t(max)) {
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
    // Most fuzzed inputs end here: no temporary strings.
    char text[160];
    const int n = std::snprintf(text, sizeof text, "Bad record on line %d: %s", line_number, reason);
    const size_t size = n < 0 ? 0 : std::min(size_t(n), sizeof text - 1);
    return Refuse(LoadError::LOAD_BAD_RECORD, std::string_view(text, size), line_number);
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
    slice = nullptr;
    FillBuffer(1);
    return Finish(ok);
}

bool HexLoader::Load()
{
    console_left_out = 0;
    overwrites_said = 0;
    overwrites_left_out = 0;
    // Both grow again, zeroed, as far as this load stores.
    written_size = 0;
    window.clear();
    FillBuffer(1);
    description.clear();
    binary_size = 0;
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
    if (!LoadBinaryData(head_size)) {
        PrintRefusal("Can't load file.");
        result.refusal.code = LoadError::LOAD_CANT_OPEN;
        return false;
    }
    // Text that holds Intel HEX records after a first line of something else (another
    // device's signature, a heading) would otherwise go out as raw bytes.
    if (const int record_line = HexRecordInBinary(head)) {
        return RefuseRecord(record_line, "an Intel HEX record in a file that does not begin like Intel HEX");
    }
    // A web page saved under the firmware's name, say.
    if (IsPlainText(head, head_size))
        return RefuseText(N_("Text, not Intel HEX: line 1 does not begin with ':' and two hex digits"));
    if (!BinarySendRange(head))
        return false;
    return Derive(0, 0);
}

bool HexLoader::ReadRecords(char* line, int len, int line_number)
{
    int records = 0;
    int stored = 0;
    // Set by the extended address records, added to every data address after them.
    int64_t base = 0;
    // Whole words: 4 before the first pair, pairs up to the longest line's, the last word.
    alignas(8) unsigned char record[4 + (LONGEST_LINE - 1) / 2 + 8];
    const unsigned char* const bytes = record + 4;
    for (;;) {
        ++records;
        if (const char* fault = DecodeRecord(line, len, record))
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
                Reach(first + count - 1);
                CopyData(window.data() + (first - FIRMWARE_START), bytes + 4, count);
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
                    Reach(a);
                    window[size_t(a - FIRMWARE_START)] = bytes[4 + i];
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
    for (size_t i = 0; i < 2; ++i) {
        const size_t at = size_t(0x1002 - FIRMWARE_START) + i;
        result.header_byte_written[i] = at < written_size && written_by[at] != 0;
    }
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

void HexLoader::Reach(int64_t last)
{
    const size_t size = size_t(last - FIRMWARE_START + 1);
    if (window.size() < size)
        window.resize(size);
}

void HexLoader::ReachWritten(size_t size)
{
    if (size <= written_size)
        return;
    if (size > written_room) {
        const size_t room = std::min(std::max(size, 2 * written_room), size_t(FIRMWARE_MAX_LENGTH));
        std::unique_ptr<int32_t[]> larger(new int32_t[room]);
        if (written_size > 0)
            std::memcpy(larger.get(), written_by.get(), written_size * sizeof(int32_t));
        written_by = std::move(larger);
        written_room = room;
    }
    std::memset(written_by.get() + written_size, 0, (size - written_size) * sizeof(int32_t));
    written_size = size;
}

void HexLoader::NoteOverwrites(int line, int64_t first, const unsigned char* bytes, int count)
{
    // Only the bytes that land in the window can have been written before.
    const int64_t low = std::max<int64_t>(first, FIRMWARE_START);
    const int64_t high = std::min<int64_t>(first + count - 1, FIRMWARE_LAST);
    if (low > high)
        return;
    const size_t end = size_t(high - FIRMWARE_START + 1);
    ReachWritten(end);
    // The record stores these bytes next, or is refused: the window may reach them now.
    Reach(high);
    int32_t* const by = written_by.get() + (low - FIRMWARE_START);
    const unsigned char* const old = window.data() + (low - FIRMWARE_START);
    const unsigned char* const values = bytes + (low - first);
    const int n = int(high - low + 1);
    // Mostly none of them was; in a file that rewrites its image, the first byte tells.
    int i = 0;
    while (i < n && (by[i] == 0 || old[i] == values[i]))
        ++i;
    if (i < n)
        WarnOfOverwrites(line, low, values, n);
    std::fill(by, by + n, line);
}

void HexLoader::WarnOfOverwrites(int line, int64_t first, const unsigned char* bytes, int count)
{
    if (overwrites_said >= kOverwriteWarnings) {
        ++overwrites_left_out;
        last_overwrite_line = line;
        return;
    }
    // The earlier records this one changes, in the order of their first byte changed.
    struct Earlier
    {
        int line;
        int64_t address;
        int count;
    } earlier[255];
    int earlier_count = 0;
    const int32_t* const by = written_by.get() + (first - FIRMWARE_START);
    for (int i = 0; i < count; ++i) {
        if (by[i] == 0 || window[size_t(first - FIRMWARE_START + i)] == bytes[i])
            continue;
        int k = 0;
        while (k < earlier_count && earlier[k].line != by[i])
            ++k;
        if (k == earlier_count)
            earlier[earlier_count++] = {by[i], first + i, 0};
        ++earlier[k].count;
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
    static const struct Fillers
    {
        bool of[256] = {};
        Fillers()
        {
            for (int c = 0; c < 256; ++c)
                of[c] = IsFiller((unsigned char)c);
        }
    } fillers;
    int line = end_line + 1;
    int first = 0, last = 0, count = 0;
    bool content = false;
    // Line by line, and within a line only until its first character that is not filler.
    while (buffer_count > 0 || FillBuffer(0) > 0) {
        const unsigned char* at = slice + buffer_index;
        const unsigned char* const end = at + buffer_count;
        while (at < end) {
            const auto* const lf = static_cast<const unsigned char*>(std::memchr(at, '\n', size_t(end - at)));
            const unsigned char* const stop = lf ? lf : end;
            for (; at < stop && !content; ++at)
                content = !fillers.of[*at];
            if (!lf)
                break;
            if (content) {
                first = count++ ? first : line;
                last = line;
                content = false;
            }
            ++line;
            at = lf + 1;
        }
        buffer_index += int32_t(buffer_count);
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
