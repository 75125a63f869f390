// Names from other programs as a terminal shows them: seen, never obeyed, one to a line.

#include <gtest/gtest.h>

#include "text/display_name.h"
#include "text/terminal_text.h"
#include "text/utf8.h"

// Checks how names and paths are made printable for a terminal, by tables of input and expected
// text and by one sweep over the code points. TerminalText must turn controls, invisible
// characters and ill-formed bytes into visible backslash escapes and leave other text as it is.
// The sweep holds it to the same set of characters that DisplayName replaces, so a change to one
// function's set needs the same change in the other. TerminalPath is compared with TerminalText,
// from which it differs only in how it treats the backslash.
TEST(TerminalText, EscapesWhatATerminalWouldObeyAndKeepsOrdinaryText)
{
    const struct
    {
        const char* name;
        // Some literals are split in two because a hex escape takes in every hex digit that
        // follows: "\x9B" directly before "2J" would read the 2 as part of the number.
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "Tarvin Bootloader:in", "Tarvin Bootloader:in"},
        {"accented",
         "Clavi\xC3\xA9 \xC3\x9C"
         "ber:in",
         "Clavi\xC3\xA9 \xC3\x9C"
         "ber:in"},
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
        {"C1 controls (CSI, NEL)",
         "\xC2\x9B"
         "2J\xC2\x85",
         "\\u009b2J\\u0085"},
        {"first character past C1 stays", "\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},
        // Invisible: a name that reads as another, or a verdict line turned around.
        {"right-to-left override", "x:\xE2\x80\xAEniv raT", "x:\\u202eniv raT"},
        {"isolates", "\xE2\x81\xA6x\xE2\x81\xA9: delivered", "\\u2066x\\u2069: delivered"},
        {"embeddings and marks", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C",
         "\\u202a\\u202b\\u200e\\u200f\\u061c"},
        {"zero-width space and joiner", "Tar\xE2\x80\x8Bvin\xE2\x80\x8D", "Tar\\u200bvin\\u200d"},
        {"soft hyphen, word joiner, byte order mark", "\xC2\xAD\xE2\x81\xA0\xEF\xBB\xBF",
         "\\u00ad\\u2060\\ufeff"},
        {"line and paragraph separators",
         "a\xE2\x80\xA8\xE2\x80\xA9"
         "b",
         "a\\u2028\\u2029b"},
        {"a tag beyond the BMP", "x\xF3\xA0\x80\x81", "x\\U000e0001"},
        {"visible neighbours stay", "\xE2\x80\x90\xE2\x80\xAF\xE2\x81\xB0\xEF\xB9\x90",
         "\xE2\x80\x90\xE2\x80\xAF\xE2\x81\xB0\xEF\xB9\x90"},
        {"Latin-1 byte", "Clavi\xE9", "Clavi\\xe9"},
        {"lone continuation byte",
         "a\x80"
         "b",
         "a\\x80b"},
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
        // The byte is read as unsigned because a plain char may be signed: the bytes of an
        // accented letter would then be negative and fail the lower bound.
        for (const unsigned char byte : shown)
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << int(byte);
    }
}

// Encodes one code point without using the code under test. U+20AC needs three bytes: the lead is
// E0 | 2 = E2, then the next two groups of six bits give 82 and AC. It checks no range, so the
// caller must leave out surrogates and stop at U+10FFFF.
static std::string Utf8(char32_t code)
{
    if (code < 0x80)
        return std::string(1, char(code));
    // Indexed by sequence length; the first two entries only fill the places of lengths that do
    // not reach this line.
    static const unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    const int length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    std::string bytes(1, char(leads[length] | (code >> (6 * (length - 1)))));
    for (int i = length - 2; i >= 0; --i)
        bytes += char(0x80 | ((code >> (6 * i)) & 0x3F));
    return bytes;
}

// One rule for what a name must not hide: the terminal escapes exactly the characters the
// window replaces (the backslash, which only the terminal's escapes need, aside).
TEST(TerminalText, EscapesEveryCharacterTheWindowReplaces)
{
    // Counts the replaced characters so that the sweep cannot pass by both functions changing
    // nothing: the last check asks for more than 32 + 1 + 32 + 4096 = 4161.
    int escaped = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        // Surrogates have no well-formed UTF-8, so the round trip through DecodeUtf8 below could
        // not hold for them.
        if ((code >= 0xD800 && code <= 0xDFFF) || code == '\\')
            continue;
        const std::string text = Utf8(code);
        // Proves the encoding before it is used. A badly encoded character would be altered by
        // both functions, and their agreement would then say nothing about the character itself.
        ASSERT_EQ(DecodeUtf8(text, 0).code, code);
        const bool replaced = DisplayName(text) != text;
        const bool shown_escaped = TerminalText(text) != text;
        ASSERT_EQ(shown_escaped, replaced) << std::hex << unsigned(code);
        escaped += replaced;
    }
    // C0, DEL, C1, and the invisible ones.
    EXPECT_GT(escaped, 0x20 + 1 + 0x20 + 4096);
}

// A path the user typed reads as typed: where the backslash separates folders it stays one;
// elsewhere a path is a name like any other. What a terminal would obey is escaped either way.
TEST(TerminalText, PathsReadAsTypedWhereTheBackslashSeparatesFolders)
{
    const struct
    {
        const char* name;
        std::string path;
        std::string on_windows;
        std::string elsewhere;
    } cases[] = {
        {"drive and folders", "C:\\Firmware\\Tarvin.hex", "C:\\Firmware\\Tarvin.hex",
         "C:\\\\Firmware\\\\Tarvin.hex"},
        {"network share", "\\\\studio\\share\\new\\table.hex", "\\\\studio\\share\\new\\table.hex",
         "\\\\\\\\studio\\\\share\\\\new\\\\table.hex"},
        {"slashes", "Z:/tmp/Tarvin.hex", "Z:/tmp/Tarvin.hex", "Z:/tmp/Tarvin.hex"},
        {"non-ASCII folder", "C:\\Mise \xC3\xA0 jour\\d\xC3\xA9mo.hex",
         "C:\\Mise \xC3\xA0 jour\\d\xC3\xA9mo.hex", "C:\\\\Mise \xC3\xA0 jour\\\\d\xC3\xA9mo.hex"},
        {"control characters", "C:\\a\x1b[2J\nb.hex", "C:\\a\\x1b[2J\\nb.hex", "C:\\\\a\\x1b[2J\\nb.hex"},
        {"invisible and invalid", "C:\\\xE2\x80\xAExeh.\xff", "C:\\\\u202exeh.\\xff",
         "C:\\\\\\u202exeh.\\xff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TerminalPath(c.path, true), c.on_windows);
        EXPECT_EQ(TerminalPath(c.path, false), c.elsewhere);
        // Without the separator rule a path gets exactly a name's treatment, doubled backslashes
        // included.
        EXPECT_EQ(TerminalPath(c.path, false), TerminalText(c.path));
    }
}
