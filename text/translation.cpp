/*
 * Looks texts up through one installed function and fills placeholders in the result. Tr falls
 * back to its argument when there is no lookup, no entry or an empty one.
 */
#include "text/translation.h"

#include <atomic>
#include <vector>

static std::atomic<TextLookup> installed_lookup{nullptr};

void SetTextLookup(TextLookup lookup)
{
    installed_lookup.store(lookup);
}

const char* Tr(const char* text)
{
    const TextLookup lookup = installed_lookup.load();
    if (!lookup || !text || !*text)
        return text;
    const char* found = lookup(text);
    return found && *found ? found : text;
}

std::string FormatText(const char* format, const std::vector<std::string>& given)
{
    std::string text;
    // Counts only plain "%s"; a numbered placeholder does not move it.
    size_t next = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        if (p[1] == '%') {
            text += '%';
            ++p;
            continue;
        }
        // "%s" or "%N$s"; anything else is copied as it stands.
        const char* q = p + 1;
        size_t position = 0;
        while (*q >= '0' && *q <= '9')
            position = position * 10 + size_t(*q++ - '0');
        if (position > 0 && q[0] == '$' && q[1] == 's') {
            if (position <= given.size())
                text += given[position - 1];
            // Leaves p on the "s", which the loop's own step then passes: in "%2$s" q stopped at
            // "$".
            p = q + 1;
        } else if (p[1] == 's') {
            if (next < given.size())
                text += given[next];
            // Moves on even when no value was left.
            ++next;
            ++p;
        } else {
            text += *p;
        }
    }
    return text;
}
