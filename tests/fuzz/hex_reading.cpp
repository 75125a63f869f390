// Built without the fuzzer's coverage and the sanitizers: its branches are not the
// loader's, and instrumented it would cost more than the load it checks.

#include "tests/fuzz/hex_reading.h"

#include <algorithm>
#include <cstring>
#include <string_view>

static int Digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

static int ByteAt(std::string_view line, size_t pos)
{
    return Digit(line[pos]) * 16 + Digit(line[pos + 1]);
}

static bool IsRecord(std::string_view line)
{
    if (line.size() < 11 || line[0] != ':')
        return false;
    for (size_t i = 1; i < line.size(); ++i)
        if (Digit(line[i]) < 0)
            return false;
    if (line.size() != size_t(11 + 2 * ByteAt(line, 1)))
        return false;
    int sum = 0;
    for (size_t i = 1; i < line.size(); i += 2)
        sum += ByteAt(line, i);
    const int type = ByteAt(line, 7);
    return sum % 256 == 0 && ((type != 2 && type != 4) || ByteAt(line, 1) == 2);
}

static std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// Characters of text: no control character but tab, LF, FF and CR, and ^Z only last.
static bool TextChar(uint32_t c, bool last)
{
    if (c == 9 || c == 10 || c == 12 || c == 13)
        return true;
    if (c == 26)
        return last;
    return c >= 32 && c != 127;
}

// Text in UTF-16 or UTF-32 behind its byte order mark, judged on the first 128 KiB.
static bool MarkedText(const uint8_t* data, size_t size)
{
    struct Mark
    {
        const char* bytes;
        size_t width;
        bool big;
    };
    static const Mark marks[] = {
        {"\xFF\xFE\0\0", 4, false}, {"\0\0\xFE\xFF", 4, true}, {"\xFF\xFE", 2, false}, {"\xFE\xFF", 2, true}};
    for (const Mark& m : marks) {
        if (size < m.width || std::memcmp(data, m.bytes, m.width) != 0)
            continue;
        if ((size - m.width) % m.width)
            return false;
        static std::vector<uint32_t> units;
        units.clear();
        for (size_t at = m.width; at < size; at += m.width) {
            uint32_t u = 0;
            for (size_t k = 0; k < m.width; ++k)
                u |= uint32_t(data[at + k]) << (8 * (m.big ? m.width - 1 - k : k));
            units.push_back(u);
        }
        for (size_t i = 0; i < units.size(); ++i) {
            uint32_t c = units[i];
            const bool last = i + 1 == units.size();
            if (m.width == 2 && c >= 0xD800 && c < 0xDC00) {
                if (last || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
                    return false;
                ++i;
                continue;
            }
            if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || !TextChar(c, last))
                return false;
        }
        return true;
    }
    return false;
}

// Text in UTF-16 or UTF-32 without a mark: every character a text character and none of
// the C1 controls or non-characters, a line end somewhere, and one in eight ASCII.
static bool UnmarkedText(const uint8_t* data, size_t size)
{
    for (size_t width : {4, 2})
        for (bool big : {false, true}) {
            if (size == 0 || size % width)
                continue;
            // Kept from input to input, like the other buffers here.
            static std::vector<uint32_t> chars;
            chars.clear();
            bool ok = true;
            for (size_t at = 0; at < size && ok; at += width) {
                uint32_t u = 0;
                for (size_t k = 0; k < width; ++k)
                    u = u << 8 | data[at + (big ? k : width - 1 - k)];
                if (width == 2 && u >= 0xD800 && u < 0xDC00 && at + 4 <= size) {
                    const uint32_t low = big ? uint32_t(data[at + 2] << 8 | data[at + 3])
                                             : uint32_t(data[at + 3] << 8 | data[at + 2]);
                    if (low >= 0xDC00 && low < 0xE000) {
                        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                        at += 2;
                    }
                }
                ok = u <= 0x10FFFF && !(u >= 0xD800 && u < 0xE000) && !(u >= 0x80 && u < 0xA0) &&
                     (u & 0xFFFF) < 0xFFFE && !(u >= 0xFDD0 && u < 0xFDF0) && TextChar(u, false);
                chars.push_back(u);
            }
            if (!ok)
                continue;
            const size_t ascii =
                size_t(std::count_if(chars.begin(), chars.end(), [](uint32_t c) { return c < 128; }));
            const bool line_end =
                std::any_of(chars.begin(), chars.end(), [](uint32_t c) { return c == 10 || c == 13; });
            if (line_end && 8 * ascii >= chars.size())
                return true;
        }
    return false;
}

// Archives, pictures, documents, programs and exported update messages, by their first bytes.
static bool KnownFormat(const uint8_t* data, size_t size)
{
    const std::string_view head(reinterpret_cast<const char*>(data), std::min(size, size_t(512)));
    using namespace std::string_view_literals;
    for (std::string_view magic : {"\x1F\x8B\x08"sv,
                                   "PK\x03\x04"sv,
                                   "PK\x05\x06"sv,
                                   "PK\x07\x08"sv,
                                   "BZh"sv,
                                   "\xFD"
                                   "7zXZ\0"sv,
                                   "7z\xBC\xAF\x27\x1C"sv,
                                   "Rar!\x1A\x07"sv,
                                   "\x28\xB5\x2F\xFD"sv,
                                   "\x89PNG\r\n\x1A\n"sv,
                                   "\xFF\xD8\xFF"sv,
                                   "GIF87a"sv,
                                   "GIF89a"sv,
                                   "%PDF-"sv,
                                   "\x7F"
                                   "ELF"sv,
                                   "\xFE\xED\xFA\xCE"sv,
                                   "\xFE\xED\xFA\xCF"sv,
                                   "\xCE\xFA\xED\xFE"sv,
                                   "\xCF\xFA\xED\xFE"sv,
                                   "\xF0\x04\x05\x01"sv})
        if (head.substr(0, magic.size()) == magic)
            return true;
    if (head.size() >= 262 && head.substr(257, 5) == "ustar")
        return true;
    if (head.substr(0, 2) == "MZ" && size >= 64) {
        const size_t pe = data[60] | data[61] << 8 | data[62] << 16 | size_t(data[63]) << 24;
        return pe >= 64 && pe + 4 <= size && std::memcmp(data + pe, "PE\0\0", 4) == 0;
    }
    return false;
}

void Expect(const uint8_t* data, size_t size, Outcome& out)
{
    // The image keeps its memory from input to input: a fresh 128 KiB each time would
    // cost more than the load.
    out.code = 0;
    out.hex = false;
    out.description.clear();
    out.highest = -1;
    // Only what the last input wrote needs clearing (the target writes 0x1004/5 too).
    static size_t dirty_end = 0x20000;
    out.image.resize(0x20000);
    std::fill(out.image.begin(), out.image.begin() + std::max(dirty_end, size_t(0x1006)), 0);
    dirty_end = 0;

    out.overwritten = false;
    out.end_with_data = false;
    out.records_after_end = 0;
    out.bytes_after_end = 0;
    out.after_end = false;

    const size_t first = std::min(size, size_t(0x20000));
    if (KnownFormat(data, first) || MarkedText(data, first) || UnmarkedText(data, first)) {
        out.code = 6;
        return;
    }
    size_t skip = first >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    bool blank = true;
    for (size_t i = skip; i < first && blank; ++i)
        blank = data[i] == ' ' || data[i] == 9 || data[i] == 10 || data[i] == 12 || data[i] == 13 ||
                (data[i] == 26 && i + 1 == first);
    if (blank) {
        out.code = 5;
        return;
    }

    // Lines end in LF; a CR is dropped and the character after it taken as it is.
    // A line of 522 characters or more is one the loader cannot hold.
    // The text without its dropped CRs, kept from input to input, and its lines in it.
    static std::string text;
    static std::vector<std::string_view> lines;
    static std::vector<size_t> starts;
    text.resize(size); // room for all, cut to what is kept
    size_t kept = 0;
    starts.assign(1, 0);
    for (size_t i = 0; i < size; ++i) {
        char c = char(data[i]);
        if (c == '\r') {
            if (++i == size)
                break;
            c = char(data[i]);
        }
        if (c == '\n')
            starts.push_back(kept + 1);
        text[kept++] = c;
    }
    text.resize(kept);
    starts.push_back(text.size() + 1);
    lines.clear();
    for (size_t k = 0; k + 1 < starts.size(); ++k)
        lines.push_back(std::string_view(text).substr(starts[k], starts[k + 1] - 1 - starts[k]));
    if (!lines.empty() && lines.back().empty())
        lines.pop_back(); // after the last LF: the end, not a line

    if (lines.empty() || lines[0].empty()) {
        out.code = 1;
        return;
    }
    // Read, and too long for any record: a bad record, not a file that cannot be read.
    if (lines[0].size() > 521) {
        out.code = 4;
        return;
    }
    if (lines[0].compare(0, 3, "\xEF\xBB\xBF") == 0)
        lines[0].remove_prefix(3); // a byte order mark is not part of the line
    size_t n = 0;
    const bool signed_file = lines[0].compare(0, 16, "ORVANE-TARVIN-01") == 0;
    if (signed_file) {
        const std::string_view first = lines[0];
        if (first.size() > 17) {
            size_t keep = first.size() - 17;
            if (keep > 237) {
                keep = 237;
                for (int k = 0; k < 3 && keep > 0 && (first[17 + keep] & 0xC0) == 0x80; ++k)
                    --keep;
            }
            out.description = std::string(first.substr(17, keep));
        }
        for (n = 1; n < lines.size() && lines[n].size() <= 521 && Trimmed(lines[n]).empty(); ++n) {
        }
        if (n == lines.size()) {
            out.code = 5;
            return;
        }
        if (lines[n].size() > 521) {
            out.code = 4;
            return;
        }
    }

    const std::string_view head = lines[n];
    if (!(head.size() >= 3 && head[0] == ':' && Digit(head[1]) >= 0 && Digit(head[2]) >= 0)) {
        if (signed_file) {
            out.code = 4;
            return;
        }
        // Raw binary: file byte k at address k, sent from 0x1000 to the last.
        const size_t read = std::min(size, size_t(0x20000));
        // Text with an Intel HEX record on a line of its own is refused, not sent raw.
        bool holds_record = false;
        for (size_t at = 0; at + 9 <= read && !holds_record; ++at)
            holds_record =
                (at == 0 || data[at - 1] == '\n') && data[at] == ':' &&
                std::all_of(data + at + 1, data + at + 9, [](uint8_t c) { return Digit(char(c)) >= 0; });
        bool text = true;
        for (size_t i = 0; i < read && text; ++i)
            text = TextChar(data[i], i + 1 == read);
        if (holds_record)
            out.code = 4;
        else if (text)
            out.code = 6;
        else if (read - 1 > 0xFCFD)
            out.code = 3;
        else if (read - 1 < 0x1000)
            out.code = 5;
        std::copy(data, data + read, out.image.begin());
        dirty_end = read;
        out.highest = int32_t(read) - 1;
        return;
    }

    out.hex = true;
    int64_t base = 0;
    // Which addresses a record of this input has stored.
    static std::vector<bool> stored;
    stored.assign(0x10000, false);
    for (; n < lines.size(); ++n) {
        if (lines[n].size() > 521) {
            out.code = 4;
            return;
        }
        const std::string_view line = Trimmed(lines[n]);
        if (line.empty())
            continue;
        if (!IsRecord(line)) {
            out.code = 4;
            return;
        }
        const int count = ByteAt(line, 1);
        const int address = ByteAt(line, 3) * 256 + ByteAt(line, 5);
        const int type = ByteAt(line, 7);
        if (type == 1) {
            out.end_with_data = count > 0;
            for (size_t k = n + 1; k < lines.size(); ++k) {
                const bool content = std::any_of(lines[k].begin(), lines[k].end(), [](char c) {
                    return std::string_view(" \t\r\f\v\x1A", 6).find(c) == std::string_view::npos && c != 0;
                });
                const std::string_view after = Trimmed(lines[k]);
                if (!content)
                    continue;
                if (lines[k].size() <= 521 && IsRecord(after) && ByteAt(after, 7) == 0 &&
                    ByteAt(after, 1) > 0) {
                    ++out.records_after_end;
                    out.bytes_after_end += ByteAt(after, 1);
                } else
                    out.after_end = true;
            }
            break;
        }
        if (type == 2)
            base = int64_t(ByteAt(line, 9) * 256 + ByteAt(line, 11)) * 16;
        if (type == 4)
            base = int64_t(ByteAt(line, 9) * 256 + ByteAt(line, 11)) * 65536;
        if (type != 0)
            continue;
        for (int i = 0; i < count; ++i) {
            const int64_t a = base + address + i;
            if (a == 0xFCFF)
                continue;
            if (a < 0x1000 || a > 0xFCFD) {
                out.code = a < 0x1000 ? 2 : 3;
                return;
            }
            const unsigned char value = (unsigned char)ByteAt(line, 9 + 2 * size_t(i));
            if (stored[size_t(a)] && out.image[size_t(a)] != value)
                out.overwritten = true;
            stored[size_t(a)] = true;
            out.image[size_t(a)] = value;
            dirty_end = std::max(dirty_end, size_t(a) + 1);
            out.highest = std::max(out.highest, int32_t(a));
        }
    }
    if (out.highest < 0x1000)
        out.code = 5;
}
