#include "transfer/terminal_text.h"

#include "transfer/utf8.h"

#include <cstdio>

std::string TerminalText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    char escape[8];
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = DecodeUtf8(text, i).length;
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
            ++i;
            continue;
        }
        if (c == '\\')
            shown += "\\\\";
        else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // U+0080 to U+009F: C1 controls, which some terminals obey (U+009B begins a sequence).
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            shown += escape;
        } else
            shown.append(text, i, length);
        i += length;
    }
    return shown;
}
