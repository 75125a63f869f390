#include "app/TarvinFrame.h"
#include "app/toolkit_paths.h"
#include "firmware/Firmware.h"
#include "firmware/hex_loader.h"
#include "firmware/load_status.h"

#include <iostream>

#include <wx/filedlg.h>

void TarvinFrame::OnOpen(wxCommandEvent&)
{
    // The image must stay as it is from header to trailer; the menu item is disabled then
    // too, but an accelerator or a queued command could still get here.
    if (Busy())
        return;
    wxFileDialog dialog(this, "Open hex file", "", "Tarvin.hex", "Hex files|*.hex", wxFD_FILE_MUST_EXIST);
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
    const bool loaded = KeepLoad(LoadHexFile(path.c_str()));
    ShowEstimate();
    if (!loaded) {
        if (const char* text = LoadErrorText(load_error))
            SetStatus(text);
        return;
    }
    SetStatus("File loaded: " + wxString::FromUTF8(firmware->description) +
              wxString::Format("(%d)", int(firmware->length)));
}

bool TarvinFrame::KeepLoad(LoadResult load)
{
    if (!load.console.empty()) {
        std::cout.write(load.console.data(), std::streamsize(load.console.size()));
        std::cout.flush();
    }
    load_error = load.refusal.code;
    // A file read and refused leaves no image: the one before it is not the file the user
    // chose. One that could not be opened changes nothing.
    if (load.image)
        *firmware = std::move(*load.image);
    else if (load.opened)
        *firmware = Firmware();
    return load.loaded();
}
