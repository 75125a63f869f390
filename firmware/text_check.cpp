#include "firmware/text_check.h"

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
        return "UTF-32 text: save the file as ASCII";
    if (size >= 4 && std::memcmp(data, "\0\0\xFE\xFF", 4) == 0 && Utf32Text(data + 4, size - 4, true))
        return "UTF-32 text: save the file as ASCII";
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE && Utf16Text(data + 2, size - 2, false))
        return "UTF-16 text: save the file as ASCII";
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF && Utf16Text(data + 2, size - 2, true))
        return "UTF-16 text: save the file as ASCII";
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
