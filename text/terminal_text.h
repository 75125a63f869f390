#pragma once

#include <string>

// Text that comes from another program (a port's name, a file's name, a file's signature
// text) as it is printed to a terminal: shown, never obeyed, on one line. Control
// characters are escaped ("\n", "\r", "\t", other C0 controls and DEL as "\x1b"; C1
// controls as "\u009b"), and so are the invisible ones that would hide part of a name or
// reorder the line (IsInvisibleFormat: "\u202e", "\U000e0001"), as is every byte that is
// not part of valid UTF-8 ("\xff"), and the backslash itself ("\\"), so that two different
// texts never print the same. Other UTF-8 comes out as it went in.
std::string TerminalText(const std::string& text);
