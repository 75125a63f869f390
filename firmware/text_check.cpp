#include "firmware/text_check.h"
#include "text/translation.h"

#include <cstdint>
#include <cstring>

static bool AllowedControl(uint32_t c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// A character of text; `last` lets a DOS end-of-file mark close it.
static bool TextCharacter(uint32_t c, bool last)
{
    if (c == 0x1A)
        return last;
    if (c < 0x20)
        return AllowedControl(c);
    return c != 0x7F;
}

static bool Utf16Text(const unsigned char* data, size_t size, bool big_endian)
{
    if (size % 2)
        return false;
    for (size_t i = 0; i < size; i += 2) {
        const uint32_t unit = big_endian ? (data[i] << 8 | data[i + 1]) : (data[i + 1] << 8 | data[i]);
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false; // a low surrogate without its high one
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 2 >= size)
                return false;
            const uint32_t next =
                big_endian ? (data[i + 2] << 8 | data[i + 3]) : (data[i + 3] << 8 | data[i + 2]);
            if (next < 0xDC00 || next > 0xDFFF)
                return false;
            i += 2;
            continue;
        }
        if (!TextCharacter(unit, i + 2 == size))
            return false;
    }
    return true;
}

static bool Utf32Text(const unsigned char* data, size_t size, bool big_endian)
{
    if (size % 4)
        return false;
    for (size_t i = 0; i < size; i += 4) {
        const unsigned char* b = data + i;
        const uint32_t c = big_endian ? (uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3])
                                      : (uint32_t(b[3]) << 24 | b[2] << 16 | b[1] << 8 | b[0]);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || !TextCharacter(c, i + 4 == size))
            return false;
    }
    return true;
}

const char* MarkedUnicodeText(const unsigned char* data, size_t size)
{
    // UTF-32 LE's mark begins like UTF-16 LE's, so it is tried first.
    if (size >= 4 && std::memcmp(data, "\xFF\xFE\0\0", 4) == 0 && Utf32Text(data + 4, size - 4, false))
        return N_("UTF-32 text: save the file as ASCII");
    if (size >= 4 && std::memcmp(data, "\0\0\xFE\xFF", 4) == 0 && Utf32Text(data + 4, size - 4, true))
        return N_("UTF-32 text: save the file as ASCII");
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE && Utf16Text(data + 2, size - 2, false))
        return N_("UTF-16 text: save the file as ASCII");
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF && Utf16Text(data + 2, size - 2, true))
        return N_("UTF-16 text: save the file as ASCII");
    return nullptr;
}

// Text without a mark is held to more than the characters above: C1 controls and
// non-characters never occur in it.
static bool StrictTextCharacter(uint32_t c)
{
    if (c >= 0x80 && c <= 0x9F)
        return false;
    if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF))
        return false;
    return TextCharacter(c, false);
}

static uint32_t Unit(const unsigned char* b, size_t width, bool big_endian)
{
    uint32_t u = 0;
    for (size_t k = 0; k < width; ++k)
        u |= uint32_t(b[k]) << (8 * (big_endian ? width - 1 - k : k));
    return u;
}

static bool UnmarkedText(const unsigned char* data, size_t size, size_t width, bool big_endian)
{
    if (size == 0 || size % width)
        return false;
    size_t characters = 0, ascii = 0, line_ends = 0;
    for (size_t i = 0; i < size; i += width) {
        uint32_t c = Unit(data + i, width, big_endian);
        if (width == 2 && c >= 0xD800 && c <= 0xDBFF) {
            if (i + 2 >= size)
                return false;
            const uint32_t low = Unit(data + i + 2, 2, big_endian);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || !StrictTextCharacter(c))
            return false;
        ++characters;
        ascii += c < 0x80;
        line_ends += c == '\n' || c == '\r';
    }
    return line_ends > 0 && ascii * 8 >= characters;
}

const char* UnmarkedUnicodeText(const unsigned char* data, size_t size)
{
    // Such text is one character in eight ASCII, each with a zero byte in its unit, and a
    // character takes at most four bytes: fewer zero bytes than one in 32 rule it out, and
    // text of one byte a character, Intel HEX above all, is not read four more times here.
    size_t zeros = 0;
    for (const unsigned char* p = data;
         (zeros == 0 || zeros * 32 < size) &&
         (p = static_cast<const unsigned char*>(std::memchr(p, 0, size_t(data + size - p))));
         ++p)
        ++zeros;
    if (zeros == 0 || zeros * 32 < size)
        return nullptr;
    // UTF-32 first: its text read as UTF-16 has a NUL in every other unit, which fails anyway.
    if (UnmarkedText(data, size, 4, false) || UnmarkedText(data, size, 4, true))
        return N_("UTF-32 text without a byte order mark: save the file as ASCII");
    if (UnmarkedText(data, size, 2, false) || UnmarkedText(data, size, 2, true))
        return N_("UTF-16 text without a byte order mark: save the file as ASCII");
    return nullptr;
}

static bool StartsWith(const unsigned char* data, size_t size, size_t at, const char* magic, size_t length)
{
    return size >= at + length && std::memcmp(data + at, magic, length) == 0;
}

// A Windows program: the DOS stub's "MZ" alone is two bytes any image might begin
// with, so the PE signature it points to must be there too.
static bool PortableExecutable(const unsigned char* data, size_t size)
{
    if (!StartsWith(data, size, 0, "MZ", 2) || size < 0x40)
        return false;
    const size_t pe =
        size_t(data[0x3C]) | size_t(data[0x3D]) << 8 | size_t(data[0x3E]) << 16 | size_t(data[0x3F]) << 24;
    return pe >= 0x40 && pe <= size - 4 && std::memcmp(data + pe, "PE\0\0", 4) == 0;
}

const char* ContainerFormat(const unsigned char* data, size_t size)
{
    // Magic numbers of at least three bytes each, at the very start (tar's at 257).
    static const struct
    {
        size_t at;
        const char* magic;
        size_t length;
        const char* reason;
    } formats[] = {
        {0, "\x1F\x8B\x08", 3,
         N_("gzip archive, not a firmware image: unpack it and open the Intel HEX file in it")},
        {0, "PK\x03\x04", 4,
         N_("zip archive, not a firmware image: unpack it and open the Intel HEX file in it")},
        {0, "PK\x05\x06", 4,
         N_("zip archive, not a firmware image: unpack it and open the Intel HEX file in it")},
        {0, "PK\x07\x08", 4,
         N_("zip archive, not a firmware image: unpack it and open the Intel HEX file in it")},
        {0, "BZh", 3, N_("bzip2 archive, not a firmware image: unpack it and open the Intel HEX file in it")},
        {0,
         "\xFD"
         "7zXZ\0",
         6, N_("xz archive, not a firmware image: unpack it and open the Intel HEX file in it")},
        {0, "7z\xBC\xAF\x27\x1C", 6,
         N_("7z archive, not a firmware image: unpack it and open the Intel HEX file in it")},
        {0, "Rar!\x1A\x07", 6,
         N_("RAR archive, not a firmware image: unpack it and open the Intel HEX file in it")},
        {0, "\x28\xB5\x2F\xFD", 4,
         N_("zstd archive, not a firmware image: unpack it and open the Intel HEX file in it")},
        {257, "ustar", 5,
         N_("tar archive, not a firmware image: unpack it and open the Intel HEX file in it")},
        {0, "\x89PNG\r\n\x1A\n", 8, N_("PNG image, not a firmware image")},
        {0, "\xFF\xD8\xFF", 3, N_("JPEG image, not a firmware image")},
        {0, "GIF87a", 6, N_("GIF image, not a firmware image")},
        {0, "GIF89a", 6, N_("GIF image, not a firmware image")},
        {0, "%PDF-", 5, N_("PDF document, not a firmware image")},
        {0,
         "\x7F"
         "ELF",
         4, N_("ELF program, not a firmware image")},
        {0, "\xFE\xED\xFA\xCE", 4, N_("Mach-O program, not a firmware image")},
        {0, "\xFE\xED\xFA\xCF", 4, N_("Mach-O program, not a firmware image")},
        {0, "\xCE\xFA\xED\xFE", 4, N_("Mach-O program, not a firmware image")},
        {0, "\xCF\xFA\xED\xFE", 4, N_("Mach-O program, not a firmware image")},
        // An export of the update's own messages, which sent as an image would reach the
        // instrument wrapped in their framing.
        {0, "\xF0\x04\x05\x01", 4,
         N_("firmware update messages (.syx), not a firmware image: open the Intel HEX file they were made "
            "from")},
    };
    for (const auto& f : formats)
        if (StartsWith(data, size, f.at, f.magic, f.length))
            return f.reason;
    if (PortableExecutable(data, size))
        return N_("Windows program (PE), not a firmware image");
    return nullptr;
}

bool IsPlainText(const unsigned char* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (!TextCharacter(data[i], i + 1 == size))
            return false;
    return true;
}

bool IsBlankText(const unsigned char* data, size_t size)
{
    size_t i = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    for (; i < size; ++i) {
        const unsigned char c = data[i];
        if (c != ' ' && !AllowedControl(c) && !(c == 0x1A && i + 1 == size))
            return false;
    }
    return true;
}
