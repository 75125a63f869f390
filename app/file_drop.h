#pragma once

#include <wx/dnd.h>

class TarvinFrame;

// Files dropped on the main window go to the window as if opened with File > Open. The
// toolkit calls OnDropFiles on the window's thread.
class FirmwareDropTarget : public wxFileDropTarget
{
public:
    explicit FirmwareDropTarget(TarvinFrame& frame) : frame_(frame) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    TarvinFrame& frame_;
};
