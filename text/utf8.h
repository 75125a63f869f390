#pragma once

#include <cstddef>
#include <string>

// What starts at one place of a text that should be UTF-8 but comes from another program
// (a port's name, a file's name) and may be anything.
struct Utf8Sequence
{
    // The well-formed sequence's length; 0 where none starts: a stray byte, a cut or
    // overlong sequence, a surrogate, a code point past U+10FFFF.
    std::size_t length = 0;
    char32_t code = 0; // its code point, when length is not 0
    // When length is 0: the ill-formed part's length, as one U+FFFD stands for it (the
    // maximal part that could have begun a sequence, at least one byte).
    std::size_t ill_formed = 1;
};

// The sequence at `at`, which must lie inside text.
Utf8Sequence DecodeUtf8(const std::string& text, std::size_t at);

// Whether a character is drawn as nothing and yet changes how the text around it reads:
// Unicode's default-ignorable code points (the bidirectional marks, embeddings, overrides
// and isolates; zero-width spaces and joiners, the word joiner and the invisible operators;
// the soft hyphen, the byte order mark, variation selectors, fillers and tags) and the line
// and paragraph separators. With one, a name can read as another ("Tar\u200Bvin") or turn
// the rest of its line around (U+202E).
bool IsInvisibleFormat(char32_t code);
