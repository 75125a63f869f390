#include "tests/support/user_language.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "tests/support/files.h"

// Generated locales, one folder for the whole test program.
static const std::string& LocaleFolder()
{
    static TempDir folder;
    return folder.Path();
}

static bool Generate(const std::string& locale)
{
    static std::map<std::string, bool> made;
    if (const auto found = made.find(locale); found != made.end())
        return found->second;
    const std::string target = LocaleFolder() + "/" + locale + ".UTF-8";
    const std::string command = "localedef -c -i " + locale + " -f UTF-8 '" + target + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    (void)status; // -c: warnings leave a usable locale and a non-zero status
    std::error_code error;
    const bool ok = std::filesystem::exists(target + "/LC_MESSAGES", error);
    made[locale] = ok;
    return ok;
}

UserLanguage::UserLanguage(const std::string& locale)
{
    ready_ = Generate(locale);
    locale_path_ = std::make_unique<ScopedEnv>("LOCPATH", LocaleFolder());
    all_ = std::make_unique<ScopedEnv>("LC_ALL", locale + ".UTF-8");
    language_ = std::make_unique<ScopedEnv>("LANGUAGE", "");
}
