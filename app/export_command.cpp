#include "app/TarvinFrame.h"
#include "app/ids.h"
#include "app/toolkit_paths.h"
#include "firmware/Firmware.h"
#include "platform/files.h"
#include "transfer/export_format.h"

#include <iterator>

#include <wx/filedlg.h>
#include <wx/filename.h>

// The dialog's filters, one a form, in the order of kExportFormats.
static wxString ExportWildcard()
{
    wxString wildcard;
    for (const ExportFormatChoice& choice : kExportFormats) {
        const wxString pattern = wxString("*") + choice.extension;
        if (!wildcard.empty())
            wildcard += "|";
        wildcard += wxGetTranslation(choice.description) + " (" + pattern + ")|" + pattern;
    }
    return wildcard;
}

static wxString ReplaceFailureText(const ReplaceFailure& failure)
{
    const wxString path = wxString::FromUTF8(failure.path);
    const wxString why = wxString::FromUTF8(failure.why);
    switch (failure.reason) {
    case ReplaceFailure::NOT_REGULAR:
        return wxString::Format(_("%s is %s, not a regular file."), path, why);
    case ReplaceFailure::CANNOT_WRITE_IN:
        return wxString::Format(_("cannot write in %s: %s"), path, why);
    default:
        return wxString::Format(_("cannot write %s: %s"), path, why);
    }
}

// File > Export: the update at the Timing menu's settings, as another program or a MIDI file
// player can send it. The form is the one the name's extension says, else the filter's: a
// name is written as given, never with an extension added past the dialog's overwrite check.
void TarvinFrame::OnExport(wxCommandEvent&)
{
    const Firmware& image = loaded_.Image();
    if (image.empty()) {
        SetStatus(_("No firmware loaded"));
        return;
    }
    wxFileDialog dialog(this, _("Export the update"), "", wxString("Tarvin") + kExportFormats[0].extension,
                        ExportWildcard(), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::string path = ToolkitPathText(dialog.GetPath());
    if (path.empty())
        return;
    const ExportFormatChoice* by_name = ExportFormatByExtension(path);
    const int filter = dialog.GetFilterIndex();
    const ExportFormat format =
        by_name
            ? by_name->format
            : kExportFormats[filter >= 0 && size_t(filter) < std::size(kExportFormats) ? filter : 0].format;
    const TransferSettings& settings = controller_.Settings();
    const ExportedUpdate exported = ExportUpdate(image, format, settings.packet_size, settings.interval_ms,
                                                 shipped_completion_pause_seconds);
    if (const ReplaceFailure failure = ReplaceWholeFile(FilePath(path), exported.bytes);
        failure.reason != ReplaceFailure::NONE) {
        wxMessageBox(ReplaceFailureText(failure), _("Could not export the update"), wxOK | wxICON_ERROR,
                     this);
        return;
    }
    SetStatus(wxString::Format(_("Exported %d messages to %s"), exported.messages,
                               wxFileName(dialog.GetPath()).GetFullName()));
}
