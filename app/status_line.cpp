#include "app/status_line.h"

#include "app/accessible.h"

StatusLine::StatusLine(wxWindow* parent, wxWindowID id) : wxStatusBar(parent, id, wxSTB_DEFAULT_STYLE)
{}

void StatusLine::DoUpdateStatusText(int field)
{
    wxStatusBar::DoUpdateStatusText(field);
    ExposeStatusLine(this, GetStatusText(0), GetFieldsCount() > 1 ? GetStatusText(1) : wxString());
}
