#pragma once

#include <cstdio>

// Whether `stream` goes to a terminal that takes the control sequences that rewrite a
// line in place (carriage return, cursor up, erase to the end of the line). On Windows
// this turns the console's handling of them on; where it cannot, the answer is no and
// the caller writes plain lines.
bool CanRewriteLines(std::FILE* stream);

// The terminal's width in columns; 0 when `stream` is not a terminal or it does not say.
int TerminalColumns(std::FILE* stream);
