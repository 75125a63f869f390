#pragma once

#include <string>
#include <vector>

// The core says its texts in English. A front end that shows them in the user's language
// gives the core its catalogue once, at start-up, before any other thread runs; from then
// on it is only read, from any thread.

// Marks a text for the catalogue's template (xgettext's keyword) and leaves it as it is:
// the constants the core hands out whole, which the front end translates as it shows them.
#ifndef N_ // the toolkit has the same
#define N_(text) text
#endif

// The catalogue's form of `text`, or `text` itself: a pointer that stays valid for the
// whole run. Null: no translation (English, what tests and machine readers see).
using TextLookup = const char* (*)(const char* text);
void SetTextLookup(TextLookup lookup);
const char* Tr(const char* text);

// `format` with its "%s" taken by `values` in turn and "%N$s" by the Nth value, so a
// translation may put them in another order; "%%" is a percent sign. A placeholder with
// no value is left out. The templates go through Tr first: FormatText(Tr("..."), {...}).
std::string FormatText(const char* format, const std::vector<std::string>& values);
