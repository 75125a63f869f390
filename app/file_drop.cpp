#include "app/file_drop.h"

#include "app/TarvinFrame.h"

bool FirmwareDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files)
{
    return frame_.OpenDroppedFiles(files);
}
