#pragma once

#include <wx/string.h>

class wxWindow;

// What the platform's accessibility interface (AT-SPI on Linux, MSAA on Windows) cannot
// learn from a control by itself, and the keyboard's first focus. Each does nothing where
// the native control already does it.

// A name for a control that shows no text of its own (the progress bar). A control that
// scrolls (a list, a text of many lines) has it on its own part, which takes the focus.
void SetAccessibleName(wxWindow* window, const wxString& name);

// The control that `label`'s mnemonic (its "&" letter) moves the focus to. Where the system
// finds it by itself (the next control in tab order), nothing is done.
void SetMnemonicTarget(wxWindow* label, wxWindow* control);

// A status line drawn by the toolkit rather than by the system: `status` becomes its name,
// so that a change is reported as a change of name, and `detail` its description.
void ExposeStatusLine(wxWindow* bar, const wxString& status, const wxString& detail);

// Leaves the shown top-level window with no control focused: the first Tab goes to its first
// control. Where the toolkit focuses a control on activation whatever is done (Windows, which
// also presses a focused button on Enter), `fallback` has the focus instead.
void StartWithoutFocus(wxWindow* frame, wxWindow* fallback);
