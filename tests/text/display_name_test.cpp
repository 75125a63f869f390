// Names from other programs made fit to show: valid UTF-8, visible, on one line.

#include <gtest/gtest.h>

#include "text/display_name.h"

// Feeds raw byte strings to DisplayName and DisplayText and compares each result with text in
// which this marker, the three UTF-8 bytes of U+FFFD, stands for a replaced part. DisplayName must
// give one line, so line breaks, tabs and other controls become markers. DisplayText is held to a
// looser rule: line breaks, tabs and ESC pass, while ill-formed bytes and invisible characters are
// still replaced.
static const std::string R = "\xEF\xBF\xBD"; // U+FFFD

TEST(DisplayName, EachIllFormedPartAndEachLineBreakerBecomesOneReplacement)
{
    const struct
    {
        const char* name;
        // A std::string and not a char pointer, because the NUL case needs its length of 3 to
        // carry the byte after the zero.
        std::string bytes;
        // The number of markers matters. E2 80 before "z" is a valid beginning cut short, so it
        // gives one; in E0 80 AF the 80 may not follow E0, so each of the three bytes gives its
        // own.
        std::string shown;
    } cases[] = {
        {"plain", "Tarvin Bootloader:in", "Tarvin Bootloader:in"},
        {"accented names stay", "Synth\xC3\xA9 \xC3\x9Cn\xC3\xAF", "Synth\xC3\xA9 \xC3\x9Cn\xC3\xAF"},
        {"three and four bytes stay", "\xE2\x80\xA6 \xF0\x9F\x8E\xB9", "\xE2\x80\xA6 \xF0\x9F\x8E\xB9"},
        {"the highest code point stays", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"nothing", "", ""},
        {"Latin-1 byte", "Synth\xE9", "Synth" + R},
        {"stray continuation bytes, one each", "a\x80\x80z", "a" + R + R + "z"},
        {"a sequence cut short is one", "a\xE2\x80z", "a" + R + "z"},
        {"cut short at the end", "a\xF0\x9F\x8E", "a" + R},
        {"overlong slash, two bytes", "\xC0\xAF", R + R},
        {"overlong, three bytes", "\xE0\x80\xAF", R + R + R},
        {"overlong, four bytes", "\xF0\x80\x80\xAF", R + R + R + R},
        {"a surrogate", "\xED\xA0\x80", R + R + R},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"never a lead", "\xFF\xFE", R + R},
        {"newline", "Tarvin\n0 Bootloader", "Tarvin" + R + "0 Bootloader"},
        {"carriage return and tab", "a\rb\tc", "a" + R + "b" + R + "c"},
        {"escape sequence", "\x1B]0;title\x07x", R + "]0;title" + R + "x"},
        {"NUL", std::string("a\0b", 3), "a" + R + "b"},
        {"DEL", "a\x7F", "a" + R},
        {"C1 control NEL", "a\xC2\x85z", "a" + R + "z"},
        {"C1 CSI", "\xC2\x9B[2J", R + "[2J"},
        {"line separator", "a\xE2\x80\xA8z", "a" + R + "z"},
        {"right-to-left override", "\xE2\x80\xAEnivraT", R + "nivraT"},
        {"isolate", "\xE2\x81\xA6x\xE2\x81\xA9", R + "x" + R},
        // Invisible ones: a name that reads as another, or a line turned around.
        {"zero-width space", "Tar\xE2\x80\x8Bvin", "Tar" + R + "vin"},
        {"soft hyphen", "Tar\xC2\xADvin", "Tar" + R + "vin"},
        {"right-to-left mark", "\xE2\x80\x8Fx", R + "x"},
        {"byte order mark", "\xEF\xBB\xBFTarvin", R + "Tarvin"},
        {"a tag, four bytes", "x\xF3\xA0\x80\x81", "x" + R},
        {"visible characters beside them stay", "\xC2\xA0\xE2\x80\x90\xE2\x80\xAF\xE2\x81\xB0",
         "\xC2\xA0\xE2\x80\x90\xE2\x80\xAF\xE2\x81\xB0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayName(c.bytes), c.shown);
    }
}

TEST(DisplayText, KeepsLineBreaksAndReplacesIllFormedPartsAndInvisibleCharacters)
{
    // E9 opens a three-byte sequence, but the quote after it is no continuation byte: only E9 is
    // replaced and the quote survives.
    EXPECT_EQ(DisplayText("port \"Synth\xE9\" is gone.\nChoose another."),
              "port \"Synth" + R + "\" is gone.\nChoose another.");
    EXPECT_EQ(DisplayText("tab\tESC\x1B\xC3\xA9"), "tab\tESC\x1B\xC3\xA9");
    // A port's name in a message box: the rest of the message stays in its order.
    EXPECT_EQ(DisplayText("\"x:\xE2\x80\xAEniv raT\" is gone.\nChoose another."),
              "\"x:" + R + "niv raT\" is gone.\nChoose another.");
}
