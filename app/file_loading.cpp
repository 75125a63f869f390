// Every way a firmware file comes into the window (File > Open, a drop, a name the system
// hands over, the command line's file or the default one at start-up), and File > Load
// Warnings, which tells what its load said.
#include "app/TarvinFrame.h"

#include "app/loaded_file_line.h"
#include "app/time_field.h"
#include "app/toolkit_paths.h"
#include "firmware/Firmware.h"
#include "firmware/hex_loader.h"
#include "firmware/load_status.h"
#include "platform/files.h"
#include "text/display_name.h"

#include <wx/filedlg.h>

void TarvinFrame::OnOpen(wxCommandEvent&)
{
    // The image must stay as it is from header to trailer; the menu item is disabled then
    // too, but an accelerator or a queued command could still get here.
    if (controller_.Busy())
        return;
    wxFileDialog dialog(this, _("Open hex file"), open_folder_, "Tarvin.hex", _("Hex files") + "|*.hex",
                        wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    LoadFirmwareFile(dialog.GetPath());
}

bool TarvinFrame::OpenNamedFiles(const wxArrayString& files)
{
    // A file named is that file or nothing: the user is not to update with the one before.
    if (!controller_.Busy() && files.size() == 1)
        loaded_.Unload();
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

void TarvinFrame::LoadFirmwareFile(const wxString& path)
{
    LoadFirmwareBytes(ToolkitPathText(path));
}

void TarvinFrame::LoadFirmwareBytes(const std::string& path)
{
    RememberFolder(path);
    const LoadResult load = loaded_.Load(path);
    if (!gone_)
        file_line_->Show(path, load);
    time_->ShowEstimate(loaded_.Image());
    if (!load.loaded()) {
        if (const char* text = LoadErrorText(load.refusal.code))
            SetStatus(wxGetTranslation(text));
        return;
    }
    const Firmware& image = loaded_.Image();
    SetStatus(wxString::Format(_("File loaded: %s(%d)"), wxString::FromUTF8(DisplayName(image.description)),
                               int(image.length)));
}

void TarvinFrame::LoadDefaultFirmware()
{
    // The status line shows nothing of the outcome; Update Firmware reports a failed load.
    // The path goes to the loader in the system's own form, never through a wxString.
    const std::vector<std::filesystem::path> places =
        StartUpFirmwareFiles(ShippedFirmwareFile(), UserDataFolder());
    const std::filesystem::path found = FirstPresentFile(places);
    // With none there the shipped one is loaded all the same: its error is Update's to tell.
    const std::string path = FilePathText(found.empty() ? places.front() : found);
    const LoadResult load = loaded_.Load(path);
    if (load.loaded())
        RememberFolder(path);
    if (gone_)
        return;
    if (found.empty() && !load.loaded())
        file_line_->ShowNoneYet(places);
    else
        file_line_->Show(path, load);
}

void TarvinFrame::RememberFolder(const std::string& path)
{
    const std::filesystem::path folder = FilePath(path).parent_path();
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        open_folder_ = ToolkitPath(folder);
}

void TarvinFrame::OnLoadNotes(wxCommandEvent&)
{
    file_line_->ShowNotes();
}
