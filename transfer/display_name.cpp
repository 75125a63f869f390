#include "transfer/display_name.h"

#include "transfer/utf8.h"

static const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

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
        const Utf8Sequence next = DecodeUtf8(bytes, at);
        if (next.length == 0) {
            out += kReplacement;
            at += next.ill_formed;
        } else {
            if (one_line && BreaksLine(next.code))
                out += kReplacement;
            else
                out.append(bytes, at, next.length);
            at += next.length;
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
