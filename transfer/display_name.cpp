#include "transfer/display_name.h"

static const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

// The length of the well-formed sequence at `at` and its code point; 0 when the bytes there
// start none, with `bad` the length of the ill-formed part that one U+FFFD stands for.
static std::size_t Decode(const std::string& s, std::size_t at, char32_t& code, std::size_t& bad)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    bad = 1;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length;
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
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF above
    } else {
        return 0; // a continuation byte, or a lead that is only ever overlong or too large
    }
    code = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= s.size())
            return 0;
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return 0;
        code = (code << 6) | (next & 0x3F);
        bad = i + 1;
    }
    return length;
}

static bool BreaksLine(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

static std::string Clean(const std::string& bytes, bool one_line)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        std::size_t bad = 1;
        const std::size_t length = Decode(bytes, at, code, bad);
        if (length == 0) {
            out += kReplacement;
            at += bad;
        } else {
            if (one_line && BreaksLine(code))
                out += kReplacement;
            else
                out.append(bytes, at, length);
            at += length;
        }
    }
    return out;
}

std::string ValidUtf8(const std::string& bytes)
{
    return Clean(bytes, false);
}

std::string DisplayName(const std::string& bytes)
{
    return Clean(bytes, true);
}
