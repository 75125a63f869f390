#pragma once

#include <string>

// Names come from other programs as bytes: a MIDI port's name is whatever its maker chose.
// Shown in a window they must read as they are, every byte leaving a trace: a toolkit shows
// text that is not UTF-8 as nothing at all, a control character breaks or rearranges the
// line it is in, and an invisible one makes a name look like another or turns the rest of
// its line around.

// A message that may hold such names, as valid UTF-8: each maximal ill-formed part (a stray
// byte, a cut or overlong sequence, a surrogate, a code point past U+10FFFF) and each
// invisible formatting character (IsInvisibleFormat: bidirectional controls, zero-width
// characters, the line separator...) becomes U+FFFD. Control characters stay: for messages
// of several lines.
std::string DisplayText(const std::string& bytes);

// The same for a name shown on one line, where C0 and C1 controls (newline, tab, ESC...)
// and DEL also become U+FFFD. Anything else stays as it is.
std::string DisplayName(const std::string& bytes);
