#pragma once

#include <memory>
#include <string>

#include "tests/support/scoped_env.h"

// The user's language set as a desktop sets it, for one test: LC_ALL names a locale that
// glibc finds through LOCPATH, generated here once a process (localedef, from the Debian
// package "locales") into a private folder, so the system's own locales stay untouched.
class UserLanguage
{
public:
    // e.g. "de_DE": its UTF-8 locale. Ready() is false when it could not be generated.
    explicit UserLanguage(const std::string& locale);
    bool Ready() const { return ready_; }

private:
    bool ready_ = false;
    std::unique_ptr<ScopedEnv> locale_path_;
    std::unique_ptr<ScopedEnv> all_;
    std::unique_ptr<ScopedEnv> language_;
};
