#pragma once

#include <vector>

#include <wx/string.h>

struct TransferSettings;
class wxStaticText;
class wxWindow;

// The line that says the Timing menu's settings, and under it, shown only while they outrun
// a 5-pin MIDI cable, the note that says so. Lives on the window's thread and draws on the
// window's lines, which outlive it.
class SettingsLine
{
public:
    SettingsLine(wxWindow& window, wxStaticText& line, wxStaticText& wire_note);

    void Show(const TransferSettings& settings);

    // What the line and the note show at each choice of the Timing menu, in the user's
    // language; a note only where there is one.
    static void EveryText(std::vector<wxString>& lines, std::vector<wxString>& notes);

private:
    wxWindow& window_;
    wxStaticText& line_;
    wxStaticText& wire_note_;
};
