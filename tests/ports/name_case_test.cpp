// Names compare the same in every locale: on a Turkish desktop "TARVIN" is still the
// instrument, though the C library lowers its "I" to no "i".

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

#include "text/fold_case.h"
#include "ports/port_choice.h"
#include "ports/port_match.h"
#ifndef _WIN32
#include "tests/support/user_language.h"
#endif

namespace {

// The process's locale for one test, taken as the window takes the user's.
class ProcessLocale
{
public:
    explicit ProcessLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr))
    {
        ready_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool Ready() const { return ready_; }

private:
    std::string saved_;
    bool ready_ = false;
};

void ExpectNamesCompareAlike()
{
    const struct
    {
        const char* name;
        PortKind kind;
    } kinds[] = {
        {"TARVIN:Bootloader", PortKind::instrument},
        {"MIDI THROUGH:MIDI THROUGH PORT-0 14:0", PortKind::loopback},
        {"IAC DRIVER BUS 1", PortKind::loopback},
        {"TIMIDITY:TIMIDITY PORT 0 128:0", PortKind::software_synth},
        {"MICROSOFT GS WAVETABLE SYNTH 0", PortKind::software_synth},
        {"FLUIDSYNTH-MIDI:MIDI_00", PortKind::software_synth},
    };
    for (const auto& c : kinds)
        EXPECT_EQ(KindOfPort(c.name), c.kind) << c.name;

    const std::vector<std::string> desktop = {"USB MIDI Interface:out", "TARVIN:Bootloader"};
    EXPECT_EQ(DefaultPort(desktop), 1);
    for (const char* wanted : {"tarvin", "BOOTLOADER", "Tarvin:bootloader", "interface"})
        EXPECT_EQ(MatchPort(desktop, wanted, PortNumbering::none).index, wanted[0] == 'i' ? 0 : 1) << wanted;

    // Beyond ASCII a letter matches only as it is written: "İ" and "É" stay as they are.
    EXPECT_EQ(FoldedCase("\xC4\xB0STANBUL \xC3\x89TUDE"), "\xC4\xB0stanbul \xC3\x89tude");
    EXPECT_EQ(MatchPort({"\xC3\x89tude:in"}, "\xC3\xA9tude", PortNumbering::none).refusal,
              PortRefusal::none_match);
    // A code page's superscript two is no index 2.
    EXPECT_EQ(MatchPort({"a", "b", "c"}, "\xB2", PortNumbering::none).refusal, PortRefusal::none_match);
}

} // namespace

TEST(NameCase, TheSameInTheCLocale)
{
    const ProcessLocale c("C");
    ASSERT_TRUE(c.Ready());
    ExpectNamesCompareAlike();
}

TEST(NameCase, TheSameUnderATurkishLocale)
{
#ifdef _WIN32
    const ProcessLocale turkish("Turkish_Turkey.1254");
    ASSERT_TRUE(turkish.Ready()) << "no Turkish locale in the C runtime";
#else
    const UserLanguage language("tr_TR");
    ASSERT_TRUE(language.Ready()) << "localedef could not make tr_TR.UTF-8 (Debian package: locales)";
    const ProcessLocale turkish("");
    ASSERT_TRUE(turkish.Ready());
    // glibc's own rule, which names must not follow.
    EXPECT_NE(std::tolower('I'), 'i');
#endif
    ExpectNamesCompareAlike();
}
