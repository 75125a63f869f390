// tarvin-send in the user's language: its human text follows the locale, its JSON never does.

#include <optional>

#include "tests/cli/cli_run.h"
#include "tests/support/hex_text.h"
#include "tests/support/user_language.h"

namespace {

class CliLanguageTest : public CliFileTest
{
protected:
    std::string Image(bool with_end = true)
    {
        std::string text = HexFileText("ORVANE-TARVIN-01 Test", std::vector<unsigned char>(512, 0x5A));
        if (!with_end)
            text = text.substr(0, text.rfind(":00000001FF"));
        return Write(with_end ? "image.hex" : "cut.hex", text);
    }
};

TEST_F(CliLanguageTest, HumanTextIsGermanUnderAGermanLocale)
{
    const std::string image = Image();
    const std::string cut = Image(false);
    const std::string zip = Write("firmware.zip", std::string("PK\x03\x04", 4) + "Tarvin.hex");
    const UserLanguage german("de_DE");
    ASSERT_TRUE(german.Ready()) << "localedef could not make de_DE.UTF-8 (Debian package: locales)";

    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out, err; // parts each stream holds
    };
    const Case cases[] = {
        // The command's own words, the core's estimate and its note on the cable.
        {{"check", image},
         0,
         {"Länge:         512 Bytes\n", "Prüfsumme:", "ca. 3 s",
          "* Nur USB: zu schnell für ein 5-Pol-MIDI-Kabel."},
         {}},
        // A usage error and the hint after it.
        {{"export", image}, 1, {}, {"tarvin-send: export braucht -o OUT\n", "Siehe 'tarvin-send --help'."}},
        // The loader's refusal, a text of the core's.
        {{"check", dir_.File("missing.hex")}, 2, {}, {": Fehler: Datei kann nicht geöffnet werden."}},
        // The loader's reason for a file that is no image.
        {{"check", zip},
         2,
         {},
         {"Fehler: Datei ist keine Intel-HEX-Datei.\nzip-Archiv, kein Firmware-Image: Entpacken Sie es und "
          "öffnen "
          "Sie die Intel-HEX-Datei darin"}},
        // A doubtful file: the core's doubt, composed from a template with the figures.
        {{"send", cut, "--port", "x"},
         7,
         {},
         {"Diese Datei ist möglicherweise unvollständig oder fehlerhaft:",
          "vielleicht abgeschnitten: 33 Zeilen gelesen", "Es wurde nichts gesendet."}},
    };
    for (const Case& c : cases) {
        const CliResult result = RunCli(c.args);
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + "\nout: " + result.out + "\nerr: " + result.err);
        EXPECT_EQ(result.status, c.status);
        for (const std::string& part : c.out)
            EXPECT_TRUE(Contains(result.out, part)) << part;
        for (const std::string& part : c.err)
            EXPECT_TRUE(Contains(result.err, part)) << part;
    }
}

// Machine readers get the same bytes whatever the user's language: standard output, and
// the human text that --json moves to standard error, stay English.
TEST_F(CliLanguageTest, JsonIsTheSameUnderEveryLocale)
{
    const std::string image = Image();
    const std::string cut = Image(false);
    const std::vector<std::vector<std::string>> runs = {
        {"check", image, "--json"},
        {"check", cut, "--json"},
        {"check", dir_.File("missing.hex"), "--json"},
        {"export", image, "-o", dir_.File("out.syx"), "--json"},
    };
    std::vector<CliResult> english;
    {
        const ScopedEnv c("LC_ALL", "C.UTF-8");
        for (const auto& args : runs)
            english.push_back(RunCli(args));
    }
    const UserLanguage german("de_DE");
    ASSERT_TRUE(german.Ready());
    for (size_t i = 0; i < runs.size(); ++i) {
        const CliResult result = RunCli(runs[i]);
        SCOPED_TRACE(runs[i][0] + " " + runs[i][1]);
        EXPECT_EQ(result.status, english[i].status);
        EXPECT_EQ(result.out, english[i].out);
        EXPECT_EQ(result.err, english[i].err);
    }
}

// gettext's rule: a language the system has no locale for leaves the program in English
// rather than print what the terminal may not show; so does the C locale.
TEST_F(CliLanguageTest, EnglishWithoutAUsableLocale)
{
    const std::string image = Image();
    const UserLanguage german("de_DE");
    const TempDir no_locales; // German has a catalogue, but no locale here
    const struct
    {
        const char* locale;
        std::string locale_path;
    } cases[] = {{"de_DE.UTF-8", no_locales.Path()}, {"C", ""}, {"POSIX", ""}};
    for (const auto& c : cases) {
        const ScopedEnv all("LC_ALL", c.locale);
        std::optional<ScopedEnv> path;
        if (!c.locale_path.empty())
            path.emplace("LOCPATH", c.locale_path);
        const CliResult result = RunCli({"check", image});
        EXPECT_EQ(result.status, 0) << c.locale;
        EXPECT_TRUE(Contains(result.out, "Length:        512 bytes\n")) << c.locale << "\n" << result.out;
    }
}

// LANGUAGE lists the languages wanted, in order, over a usable locale's own.
TEST_F(CliLanguageTest, LanguageListComesBeforeTheLocale)
{
    const std::string image = Image();
    const UserLanguage german("de_DE");
    ASSERT_TRUE(german.Ready());
    const struct
    {
        const char* list;
        const char* label;
        const char* length;
    } cases[] = {
        {"fr_CA:de", "\nLongueur : ", " 512 octets\n"},
        {"pt_BR:it", "\nLunghezza: ", " 512 byte\n"},
        {"pt_BR", "\nLänge: ", " 512 Bytes\n"}, // none of them: the locale's language
    };
    for (const auto& c : cases) {
        const ScopedEnv language("LANGUAGE", c.list);
        const CliResult result = RunCli({"check", image});
        EXPECT_TRUE(Contains(result.out, c.label) && Contains(result.out, c.length)) << c.list << "\n"
                                                                                     << result.out;
    }
}

} // namespace
