#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "text/catalogue.h"
#include "transfer/pacing.h"
#include "transfer/progress.h"
#include "text/translation.h"

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A compiled catalogue as msgfmt lays one out: header, the two tables, then the texts.
static std::string MoBytes(const Pairs& entries, bool big_endian = false)
{
    std::string bytes;
    const auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += char(big_endian ? v >> (24 - 8 * i) : v >> (8 * i));
    };
    const uint32_t n = uint32_t(entries.size());
    const uint32_t originals = 28, translations = originals + 8 * n;
    uint32_t at = translations + 8 * n;
    std::string texts;
    std::vector<uint32_t> table;
    for (int side = 0; side < 2; ++side)
        for (const auto& entry : entries) {
            const std::string& text = side == 0 ? entry.first : entry.second;
            table.push_back(uint32_t(text.size()));
            table.push_back(at + uint32_t(texts.size()));
            texts += text + '\0';
        }
    for (uint32_t v : {0x950412deu, 0u, n, originals, translations, 0u, 0u})
        word(v);
    for (uint32_t v : table)
        word(v);
    return bytes + texts;
}

static const Pairs kGerman = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Message %s of %s, %s left", "Nachricht %s von %s, noch %s"},
    {"about %s", "ca. %s"},
    {"%s min %s s", "%s min %s s"},
    {"Stopped after %s of %s messages", "Nach %2$s Nachrichten bei %1$s gestoppt"},
    {"Untranslated", ""},
};

TEST(Translation, FormatTextPlacesTheValues)
{
    const struct
    {
        const char* format;
        std::vector<std::string> values;
        const char* text;
    } cases[] = {
        {"Message %s of %s", {"3", "18"}, "Message 3 of 18"},
        // A translation may reorder, and say a value twice.
        {"%2$s messages, %1$s sent (%2$s)", {"3", "18"}, "18 messages, 3 sent (18)"},
        {"100%% of %s", {"4096"}, "100% of 4096"},
        // A placeholder with no value says nothing; anything else stays as written.
        {"%s and %s", {"one"}, "one and "},
        {"%3$s|%d|%", {"a"}, "|%d|%"},
        {"", {"x"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatText(c.format, c.values), c.text) << c.format;
    }
}

TEST(Translation, CatalogueFindsItsTexts)
{
    for (bool big_endian : {false, true}) {
        Catalogue catalogue;
        ASSERT_TRUE(catalogue.LoadBytes(MoBytes(kGerman, big_endian)));
        EXPECT_STREQ(catalogue.Find("about %s"), "ca. %s");
        // The header and an empty translation are nothing to look up; nor is an unknown text.
        EXPECT_EQ(catalogue.Find(""), nullptr);
        EXPECT_EQ(catalogue.Find("Untranslated"), nullptr);
        EXPECT_EQ(catalogue.Find("about"), nullptr);
    }
}

TEST(Translation, CatalogueRefusesADamagedFile)
{
    const std::string good = MoBytes(kGerman);
    std::string past_end = good;
    past_end[28 + 8 + 4] = char(0xF0); // the second text's offset, far past the end
    std::string no_nul = good;
    no_nul.back() = 'x'; // the last text runs off the end
    std::string magic = good;
    magic[0] = 0;
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header cut short", good.substr(0, 20)},
        {"tables cut short", good.substr(0, 40)},
        {"offset past the end", past_end},
        {"text without its NUL", no_nul},
        {"not a catalogue", magic},
    };
    for (const auto& c : cases) {
        Catalogue catalogue;
        EXPECT_FALSE(catalogue.LoadBytes(c.bytes)) << c.what;
        EXPECT_TRUE(catalogue.empty()) << c.what;
    }
    Catalogue none;
    EXPECT_FALSE(none.Load(std::filesystem::temp_directory_path() / "no such catalogue.mo"));
}

// The core's composed texts take their templates from the installed catalogue, figures in
// the translation's order; without one they are English.
TEST(Translation, CoreTextsFollowTheInstalledCatalogue)
{
    static Catalogue german;
    ASSERT_TRUE(german.LoadBytes(MoBytes(kGerman)));
    SetTextLookup([](const char* text) { return german.Find(text); });
    EXPECT_EQ(MessageProgressText(12, 239, 62000), "Nachricht 12 von 239, noch ca. 1 min 2 s");
    EXPECT_EQ(StoppedText(12, 239), "Nach 239 Nachrichten bei 12 gestoppt");
    // A text the catalogue lacks stays English.
    EXPECT_EQ(TookText(100), "Took less than 1 s");
    SetTextLookup(nullptr);
    EXPECT_EQ(MessageProgressText(12, 239, 62000), "Message 12 of 239, about 1 min 2 s left");
}

// Each system's layout: beside the program (Windows, the build), share/locale above
// lib/tarvin-updater/bin (Linux), the bundle beside bin/ (macOS); the country's
// catalogue before the language's.
TEST(Translation, CatalogueFileWhereEachLayoutPutsIt)
{
    namespace fs = std::filesystem;
    const fs::path root =
        fs::temp_directory_path() /
        ("tarvin-catalogues-" + std::to_string(testing::UnitTest::GetInstance()->random_seed()));
    const fs::path program = root / "lib" / "tarvin-updater" / "bin";
    const auto put = [&](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        return file;
    };
    const struct
    {
        const char* what;
        std::vector<fs::path> files;
        std::vector<std::string> languages;
        int found; // index into files, -1 none
    } cases[] = {
        {"beside the program", {program / "locale/de/LC_MESSAGES/tarvin-updater.mo"}, {"de_DE", "de"}, 0},
        {"Linux layout", {root / "share/locale/de/LC_MESSAGES/tarvin-updater.mo"}, {"de_DE", "de"}, 0},
        {"macOS bundle",
         {root /
          "lib/tarvin-updater/Tarvin Firmware Updater.app/Contents/Resources/de.lproj/tarvin-updater.mo"},
         {"de"},
         0},
        {"country first",
         {root / "share/locale/de/LC_MESSAGES/tarvin-updater.mo",
          root / "share/locale/de_AT/LC_MESSAGES/tarvin-updater.mo"},
         {"de_AT", "de"},
         1},
        {"another language only",
         {root / "share/locale/fr/LC_MESSAGES/tarvin-updater.mo"},
         {"de_DE", "de"},
         -1},
        {"English", {root / "share/locale/de/LC_MESSAGES/tarvin-updater.mo"}, {}, -1},
    };
    for (const auto& c : cases) {
        fs::remove_all(root);
        fs::create_directories(program); // a path through ".." needs the folders it climbs
        for (const fs::path& file : c.files)
            put(file);
        const fs::path found = FindCatalogueFile(program, c.languages, "tarvin-updater");
        if (c.found < 0)
            EXPECT_TRUE(found.empty()) << c.what << ": " << found;
        else
            EXPECT_TRUE(fs::equivalent(found, c.files[size_t(c.found)])) << c.what << ": " << found;
    }
    fs::remove_all(root);
}
