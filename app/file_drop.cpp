#include "app/file_drop.h"

#include "app/TarvinFrame.h"
#include "transfer/transfer.h"

bool FirmwareDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files)
{
    return frame_.OpenDroppedFiles(files);
}

bool TarvinFrame::OpenNamedFiles(const wxArrayString& files)
{
    // A file named is that file or nothing: the user is not to update with the one before.
    if (!controller_.Busy() && files.size() == 1)
        controller_.Unload();
    return OpenDroppedFiles(files);
}

bool TarvinFrame::OpenDroppedFiles(const wxArrayString& files)
{
    // As File > Open: the image must stay as it is from header to trailer.
    if (controller_.Busy()) {
        SetStatus(_("A file cannot be opened during an update."));
        return false;
    }
    if (files.size() != 1) {
        SetStatus(_("Drop one firmware file at a time."));
        return false;
    }
    LoadFirmwareFile(files[0]);
    return true;
}
