#include "platform/languages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

static const char* Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// "de_DE.UTF-8@euro" gives "de_DE" and "de".
static void AddLanguage(std::string name, std::vector<std::string>& languages)
{
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return;
    languages.push_back(name);
    const size_t country = name.find('_');
    if (country != std::string::npos)
        languages.push_back(name.substr(0, country));
}

std::vector<std::string> UserLanguages()
{
    const char* chosen = Variable("LC_ALL");
    if (!chosen)
        chosen = Variable("LC_MESSAGES");
    if (!chosen)
        chosen = Variable("LANG");
    std::vector<std::string> languages;
    if (!chosen || std::strcmp(chosen, "C") == 0 || std::strcmp(chosen, "POSIX") == 0)
        return languages;
    // Asked of the locale without making it the program's: numbers and JSON stay as they are.
    const locale_t locale = newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", locale_t(0));
    if (locale == locale_t(0))
        return languages;
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    freelocale(locale);
    if (!utf8)
        return languages;
    if (const char* list = Variable("LANGUAGE")) {
        const std::string all = list;
        for (size_t start = 0; start <= all.size();) {
            const size_t end = std::min(all.find(':', start), all.size());
            AddLanguage(all.substr(start, end - start), languages);
            start = end + 1;
        }
    }
    AddLanguage(chosen, languages);
    return languages;
}
