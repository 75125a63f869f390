#pragma once

// The records of Intel HEX: a line decoded into its bytes, checked, and its data copied out.
// Inline: the loader decodes every record of a file through these.

#include <cstdint>
#include <cstring>

// Value of each hex digit of either case; 0x10 marks a character that is none.
struct HexValues
{
    unsigned char of[256];
    constexpr HexValues() : of()
    {
        for (int c = 0; c < 256; ++c)
            of[c] = c >= '0' && c <= '9'   ? (unsigned char)(c - '0')
                    : c >= 'A' && c <= 'F' ? (unsigned char)(c - 'A' + 10)
                    : c >= 'a' && c <= 'f' ? (unsigned char)(c - 'a' + 10)
                                           : 0x10;
    }
};
inline constexpr HexValues kHexValues;

// One record as Decode reads it from its line: byte i of the record (count, address high
// and low, type, data, checksum) at raw[4 + i], so that the data begin on a word's
// boundary at 8.
struct HexRecord
{
    // The longest record, byte count 255: ":" + 2 + 4 + 2 + 510 + 2 = 521 characters.
    static constexpr int kLongestLine = 521;

    // Decodes the line of len characters, its trailing blanks cut off; returns why it
    // cannot be stored, or nullptr when it is sound.
    const char* Decode(const char* line, int len);

    int count() const { return raw[4]; }
    int address() const { return raw[5] << 8 | raw[6]; }
    int type() const { return raw[7]; }
    const unsigned char* data() const { return raw + 8; }
    // The value an extended address record (type 2 or 4) carries.
    int64_t extended() const { return int64_t(raw[8] << 8 | raw[9]); }

    // Whole words: 4 before the first pair, pairs up to the longest line's, the last word.
    alignas(8) unsigned char raw[4 + (kLongestLine - 1) / 2 + 8];
};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "HexRecord::Decode packs bytes into words in little-endian order"
#endif

// The bytes go out a word at a time, as the data are read back at once: a word read over
// single byte stores would wait for them to reach the cache.
inline const char* HexRecord::Decode(const char* line, int len)
{
    unsigned char* const record = raw;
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
        const unsigned high = kHexValues.of[digits[2 * i]];
        const unsigned low = kHexValues.of[digits[2 * i + 1]];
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
        bad |= kHexValues.of[digits[len - 2]];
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

// Copies a record's data as HexRecord::Decode stored them, word by word: a wider read across
// two of its words would wait for them to reach the cache. The usual 16 or 32 bytes are
// spelt out, as a compiler makes a loop of them a block copy that costs more here.
inline void CopyWord(unsigned char* to, const unsigned char* from)
{
    uint64_t word;
    std::memcpy(&word, from, 8);
    std::memcpy(to, &word, 8);
}

inline void CopyData(unsigned char* to, const unsigned char* data, int count)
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
