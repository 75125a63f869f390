#pragma once

// Hex digits of either case; Intel HEX tools write both.
bool ishexdigit(unsigned char c);
// Value of the first `digits` characters at s; a character that is not a hex digit counts as 0.
int hextoint(const char* s, int digits);
