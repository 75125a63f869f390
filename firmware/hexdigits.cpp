/*
 * Tests and converts ASCII hex digits by plain range comparisons, so the locale plays no part.
 */
#include "firmware/hexdigits.h"

bool ishexdigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int hextoint(const char* s, int digits)
{
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = s[i];
        // Stays 0 for a non-digit, which still takes up a place: "1G" gives 16.
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        value = value * 16 + d;
    }
    return value;
}
