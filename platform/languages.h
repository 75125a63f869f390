#pragma once

#include <string>
#include <vector>

// The languages the user reads, most wanted first, each with its country ("de_DE") and then
// without ("de"), as catalogue folders are named; empty for English or an unknown choice.
// POSIX follows gettext: nothing under the C locale or one this system does not have, or
// when its characters are not UTF-8 (the catalogues' own); LANGUAGE before the locale.
std::vector<std::string> UserLanguages();
