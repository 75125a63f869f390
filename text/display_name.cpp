/*
 * Rebuilds a byte string as valid UTF-8 in one pass, one decoded sequence at a time. Both public
 * functions share Clean and differ only in whether control characters are replaced.
 */
#include "text/display_name.h"

#include "text/utf8.h"

static const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

static bool IsControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

static std::string Clean(const std::string& bytes, bool one_line)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Utf8Sequence next = DecodeUtf8(bytes, at);
        if (next.length == 0) {
            out += kReplacement;
            // Skips the whole broken part for one replacement: E2 82 before "A" gives one U+FFFD,
            // then "A".
            at += next.ill_formed;
        } else {
            if (IsInvisibleFormat(next.code) || (one_line && IsControl(next.code)))
                out += kReplacement;
            else
                out.append(bytes, at, next.length);
            at += next.length;
        }
    }
    return out;
}

std::string DisplayText(const std::string& bytes)
{
    return Clean(bytes, false);
}

std::string DisplayName(const std::string& bytes)
{
    return Clean(bytes, true);
}
