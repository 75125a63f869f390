#pragma once

#include <cstddef>

// Tells text from a firmware image, so that a web page or a HEX file in the wrong
// encoding is never sent as raw bytes.

// The reason to print when the bytes open with a UTF-16 or UTF-32 byte order mark and
// are text in that encoding throughout; nullptr otherwise.
const char* MarkedUnicodeText(const unsigned char* data, size_t size);
// The same for UTF-16 or UTF-32 without a mark. Without the mark's word for it, the bytes
// must read as text in that encoding throughout with no control or non-character at all,
// hold a line end, and one character in eight at least must be ASCII: binary images full
// of 16-bit words fail on their first zero word or stray surrogate.
const char* UnmarkedUnicodeText(const unsigned char* data, size_t size);
// The reason to print when the first bytes announce a well-known file format that is no
// firmware image (an archive, a picture, a document, a program); nullptr otherwise.
const char* ContainerFormat(const unsigned char* data, size_t size);
// True when no byte is a control character other than tab, LF, FF and CR, or a ^Z
// (0x1A) as the very last byte: 8-bit text such as UTF-8, whatever its letters.
bool IsPlainText(const unsigned char* data, size_t size);
// True when, after an optional UTF-8 byte order mark, there is nothing but blanks
// (space, tab, LF, FF, CR) and perhaps a final ^Z; also for no bytes at all.
bool IsBlankText(const unsigned char* data, size_t size);
