#include "app/TarvinFrame.h"
#include "app/toolkit_paths.h"
#include "firmware/Firmware.h"
#include "firmware/hex_loader.h"
#include "firmware/load_status.h"
#include "transfer/display_name.h"

#include <iostream>

#include <wx/filedlg.h>

void TarvinFrame::OnOpen(wxCommandEvent&)
{
    // The image must stay as it is from header to trailer; the menu item is disabled then
    // too, but an accelerator or a queued command could still get here.
    if (controller_.Busy())
        return;
    wxFileDialog dialog(this, _("Open hex file"), "", "Tarvin.hex", _("Hex files") + "|*.hex",
                        wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    LoadFirmwareFile(dialog.GetPath());
}

void TarvinFrame::LoadFirmwareFile(const wxString& path)
{
    LoadFirmwareBytes(ToolkitPathText(path));
}

void TarvinFrame::LoadFirmwareBytes(const std::string& path)
{
    const LoadResult load = controller_.Load(path);
    ShowLoaded(path, load);
    ShowEstimate();
    if (!load.loaded()) {
        if (const char* text = LoadErrorText(load.refusal.code))
            SetStatus(wxGetTranslation(text));
        return;
    }
    const Firmware& image = controller_.Image();
    SetStatus(wxString::Format(_("File loaded: %s(%d)"), wxString::FromUTF8(DisplayName(image.description)),
                               int(image.length)));
}

