#pragma once

#include <string>

// Names are compared the same way whatever the user's locale. The C library's case
// follows it: under a Turkish one "I" lowers to itself (or, in a single-byte code page, to
// a dotless i), and "TARVIN" would no longer be "tarvin".

// `text` with its ASCII capitals made small. Every other byte stays as it is, those of
// UTF-8's longer sequences included: a letter beyond ASCII matches only as it is written
// ("É" is not "é"). The names the rules look for are ASCII.
std::string FoldedCase(std::string text);
char FoldedCase(char c);

// 0 to 9 only: some C libraries take a superscript digit of the locale's code page for one.
bool IsAsciiDigit(char c);
