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

// A path the user gave, printed back as typed: as TerminalText, except that where the
// backslash separates folders (`backslash_separates`) it stays one. Two paths may then print
// the same (C:\x01 for a folder x01 and for the control character), but no file name on
// such a system holds a control character: only one of them can name a file.
std::string TerminalPath(const std::string& path, bool backslash_separates);
// The same with the running system's separators (BackslashSeparatesFolders).
std::string TerminalPath(const std::string& path);
