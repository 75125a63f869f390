#pragma once

#include <wx/dnd.h>

class TarvinLoader;

// Files dropped on the main window go to the application as if opened with File > Open.
class FirmwareDropTarget : public wxFileDropTarget
{
public:
    explicit FirmwareDropTarget(TarvinLoader& app) : app_(app) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    TarvinLoader& app_;
};
