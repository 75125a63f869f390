#pragma once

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

private:
    wxWindow& window_;
    wxStaticText& line_;
    wxStaticText& wire_note_;
};
