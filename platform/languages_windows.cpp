#include "platform/languages.h"

#include <windows.h>

// The display languages the user set, in their order: "de-DE" gives "de_DE" and "de".
std::vector<std::string> UserLanguages()
{
    std::vector<std::string> languages;
    ULONG count = 0;
    ULONG size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0)
        return languages;
    std::wstring list(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, list.data(), &size))
        return languages;
    for (const wchar_t* name = list.c_str(); *name; name += wcslen(name) + 1) {
        std::string language;
        for (const wchar_t* c = name; *c; ++c)
            language += *c == L'-' ? '_' : char(*c & 0x7F);
        if (language.rfind("en", 0) == 0)
            break; // English is the programs' own
        languages.push_back(language);
        const size_t country = language.find('_');
        if (country != std::string::npos)
            languages.push_back(language.substr(0, country));
    }
    return languages;
}
