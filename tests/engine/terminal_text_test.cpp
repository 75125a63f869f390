// Names from other programs as a terminal shows them: seen, never obeyed, one to a line.

#include <gtest/gtest.h>

#include "transfer/terminal_text.h"

TEST(TerminalText, EscapesWhatATerminalWouldObeyAndKeepsOrdinaryText)
{
    const struct
    {
        const char* name;
        // A std::string, so that the NUL case can give its length of 5; built from the bare
        // literal it would end at the NUL.
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "Tarvin Bootloader:in", "Tarvin Bootloader:in"},
        {"accented", "Clavi\xC3\xA9 \xC3\x9C" "ber:in", "Clavi\xC3\xA9 \xC3\x9C" "ber:in"},
        {"Japanese", "\xE3\x82\xB7\xE3\x83\xB3\xE3\x82\xBB:\xE5\x85\xA5\xE5\x8A\x9B",
         "\xE3\x82\xB7\xE3\x83\xB3\xE3\x82\xBB:\xE5\x85\xA5\xE5\x8A\x9B"},
        {"four-byte character", "\xF0\x9F\x8E\xB9", "\xF0\x9F\x8E\xB9"},
        {"colour sequence", "\x1b[31mRed\x1b[0m", "\\x1b[31mRed\\x1b[0m"},
        {"title sequence ended by BEL", "\x1b]0;pwned\x07", "\\x1b]0;pwned\\x07"},
        {"clear screen", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
        {"newline forging a line of list", "x\n0\tTarvin Bootloader", "x\\n0\\tTarvin Bootloader"},
        {"carriage return", "ok\rbad", "ok\\rbad"},
        {"NUL and other C0", std::string("a\0b\x01\x1f", 5), "a\\x00b\\x01\\x1f"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"C1 controls (CSI, NEL)", "\xC2\x9B" "2J\xC2\x85", "\\u009b2J\\u0085"},
        {"first character past C1 stays", "\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},
        {"Latin-1 byte", "Clavi\xE9", "Clavi\\xe9"},
        {"lone continuation byte", "a\x80" "b", "a\\x80b"},
        {"cut sequence at the end", "a\xE3\x82", "a\\xe3\\x82"},
        {"overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
        {"UTF-16 surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"0xFF", "\xff", "\\xff"},
        {"backslash, so that no name prints as another", "a\\x1b", "a\\\\x1b"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = TerminalText(c.text);
        EXPECT_EQ(shown, c.shown);
        // The byte must be unsigned: where char is signed, bytes of accented letters are negative
        // and would fail the check for 0x20. Both bytes of an encoded C1 control pass here, so
        // those rest on the comparison above.
        for (const unsigned char byte : shown)
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << int(byte);
    }
}
