/*
 * Escapes text for a terminal in one pass over its decoded sequences. The public functions all go
 * through Shown and differ only in whether a backslash is doubled. Bytes that do not decode are
 * escaped singly, so their values stay readable.
 */
#include "text/terminal_text.h"

#include "platform/files.h"
#include "text/utf8.h"

#include <cstdio>

static std::string Shown(const std::string& text, bool backslash_as_is)
{
    std::string shown;
    shown.reserve(text.size());
    // Room for the longest escape: "\U" with eight digits is 10 characters, and the NUL makes 11.
    char escape[12];
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const Utf8Sequence next = DecodeUtf8(text, i);
        const std::size_t length = next.length;
        if (length == 0 || c < 0x20 || c == 0x7F) {
            switch (c) {
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            default:
                std::snprintf(escape, sizeof escape, "\\x%02x", c);
                shown += escape;
            }
            // One byte at a time, even in a longer broken part: E2 82 at the end of the text
            // prints as \xe2\x82.
            ++i;
            continue;
        }
        const char32_t code = next.code;
        // Doubled so that a typed \n, two characters, differs from an escaped newline.
        if (c == '\\' && !backslash_as_is)
            shown += "\\\\";
        else if ((code >= 0x80 && code <= 0x9F) || IsInvisibleFormat(code)) {
            // C1 controls, which some terminals obey (U+009B begins a sequence), and what
            // hides or turns the line around it.
            if (code > 0xFFFF)
                std::snprintf(escape, sizeof escape, "\\U%08x", unsigned(code));
            else
                std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(code));
            shown += escape;
        } else
            shown.append(text, i, length);
        i += length;
    }
    return shown;
}

std::string TerminalText(const std::string& text)
{
    return Shown(text, false);
}

std::string TerminalPath(const std::string& path, bool backslash_separates)
{
    return Shown(path, backslash_separates);
}

std::string TerminalPath(const std::string& path)
{
    return Shown(path, BackslashSeparatesFolders());
}
