#pragma once

#include <string>

// Names come from other programs as bytes: a MIDI port's name is whatever its maker chose.
// Shown in a window they must read as one line that holds every byte's trace: a toolkit
// shows text that is not UTF-8 as nothing at all, and a control character breaks or
// rearranges the line it is in.

// The text as valid UTF-8: each maximal ill-formed part (a stray byte, a cut or overlong
// sequence, a surrogate, a code point past U+10FFFF) becomes U+FFFD. Control characters
// stay: for messages of several lines.
std::string ValidUtf8(const std::string& bytes);

// The same, and each character that would break or reorder the line also becomes U+FFFD:
// C0 and C1 controls (newline, tab, ESC...), DEL, the line and paragraph separators and the
// bidirectional embeddings, overrides and isolates. Anything else stays as it is.
std::string DisplayName(const std::string& bytes);
