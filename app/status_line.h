#pragma once

#include <wx/statusbr.h>

// The window's status line: field 0 says the state and the outcome, field 1 the time. Every
// text written to it, however written (the frame's SetStatusText, a menu's help), reaches
// the platform's accessibility interface too.
class StatusLine : public wxStatusBar
{
public:
    StatusLine(wxWindow* parent, wxWindowID id);

protected:
    void DoUpdateStatusText(int field) override;
};
