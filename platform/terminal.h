#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Whether `stream` goes to a terminal that takes the control sequences that rewrite a
// line in place (carriage return, cursor up, erase to the end of the line). On Windows
// this turns the console's handling of them on; where it cannot, the answer is no and
// the caller writes plain lines. Never where the user's terminal says it is dumb.
bool CanRewriteLines(std::FILE* stream);

// TERM=dumb: a terminal that moves no cursor (Emacs' shell, some editors' consoles), whatever
// the stream is attached to.
inline bool TerminalIsDumb()
{
    const char* term = std::getenv("TERM");
    return term && std::strcmp(term, "dumb") == 0;
}

// The terminal's width in columns; 0 when `stream` is not a terminal or it does not say.
int TerminalColumns(std::FILE* stream);
