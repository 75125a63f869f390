#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A compiled gettext catalogue (.mo), for a front end without a toolkit to read it: its
// texts in UTF-8, looked up whole. Plural forms and contexts are not used here.
class Catalogue
{
public:
    // False, and an empty catalogue, for a file that cannot be read or is no catalogue;
    // an entry whose offsets leave the file turns the whole file away.
    bool Load(const std::filesystem::path& path);
    bool LoadBytes(std::string bytes);
    // The translation of `text`, or null; valid while the catalogue lives and is not reloaded.
    const char* Find(const char* text) const;
    bool empty() const { return texts_.empty(); }

private:
    std::string bytes_;
    std::unordered_map<std::string_view, const char*> texts_;
};

// Where a program at `program` finds `domain`'s catalogue for one of `languages` (first
// found wins; "de_DE" before "de"): its own locale/ folder (Windows, a build folder), the
// Linux layout's share/locale (programs in lib/tarvin-updater/bin/), macOS's bundle beside it.
std::filesystem::path FindCatalogueFile(const std::filesystem::path& program_folder,
                                        const std::vector<std::string>& languages, const std::string& domain);
