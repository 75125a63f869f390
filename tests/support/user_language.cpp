#include "tests/support/user_language.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

// Generated locales are kept in the build tree for every test program after the first:
// each is made beside its place and renamed into it whole, so a test program running at
// the same time finds it complete or not at all.
static bool Generate(const std::string& locale)
{
    namespace fs = std::filesystem;
    const fs::path target = fs::path(TARVIN_TEST_LOCALES) / (locale + ".UTF-8");
    std::error_code error;
    if (fs::exists(target / "LC_MESSAGES", error))
        return true;
    fs::create_directories(TARVIN_TEST_LOCALES, error);
    const fs::path made = target.string() + ".making-" + std::to_string(getpid());
    const std::string command =
        "localedef -c -i " + locale + " -f UTF-8 '" + made.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    (void)status; // -c: warnings leave a usable locale and a non-zero status
    if (fs::exists(made / "LC_MESSAGES", error))
        fs::rename(made, target, error); // fails only where another program was first
    fs::remove_all(made, error);
    return fs::exists(target / "LC_MESSAGES", error);
}

UserLanguage::UserLanguage(const std::string& locale)
{
    ready_ = Generate(locale);
    locale_path_ = std::make_unique<ScopedEnv>("LOCPATH", TARVIN_TEST_LOCALES);
    all_ = std::make_unique<ScopedEnv>("LC_ALL", locale + ".UTF-8");
    language_ = std::make_unique<ScopedEnv>("LANGUAGE", "");
}
