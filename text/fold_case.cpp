/*
 * Works on single bytes by ASCII ranges alone, so no locale setting is consulted.
 */
#include "text/fold_case.h"

char FoldedCase(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string FoldedCase(std::string text)
{
    for (char& c : text)
        c = FoldedCase(c);
    return text;
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}
