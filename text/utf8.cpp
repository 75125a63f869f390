/*
 * Decodes one UTF-8 sequence and classifies code points for the code that cleans text for display.
 * A length of 0 marks a failure, and ill_formed then tells how many bytes belong to the broken
 * part. Callers step by one or the other, and keep `at` below the text's size.
 */
#include "text/utf8.h"

Utf8Sequence DecodeUtf8(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    Utf8Sequence found;
    if (lead < 0x80) {
        found.length = 1;
        found.code = lead;
        return found;
    }
    std::size_t length;
    // Narrowing the second byte is enough to shut out overlong forms, surrogates and values past
    // the limit; later bytes take the full range.
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong below
        else if (lead == 0xED)
            high = 0x9F; // surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong below
        else if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF above
    } else {
        return found; // a continuation byte, or a lead that is only ever overlong or too large
    }
    // Keeps the lead's payload bits: for length 3 the mask is 0x0F, so E2 82 AC starts at 2,
    // becomes 0x82, then 0x20AC.
    char32_t code = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size())
            return found;
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return found;
        code = (code << 6) | (next & 0x3F);
        // Counts the bytes accepted so far, so a failure at the next one leaves that byte to be
        // decoded afresh.
        found.ill_formed = i + 1;
    }
    found.length = length;
    found.code = code;
    return found;
}

bool IsInvisibleFormat(char32_t code)
{
    // Unicode 15.1's Default_Ignorable_Code_Point, and U+2028, U+2029.
    static const struct
    {
        char32_t first, last;
    } ranges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    // A shortcut for ASCII and other low codes: the first range starts at 0xAD.
    if (code < 0xAD)
        return false;
    for (const auto& range : ranges)
        if (code >= range.first && code <= range.last)
            return true;
    return false;
}
