// The window's account of what is loaded: the loaded-file line, its note of the file's
// doubts and warnings, and the question before a doubtful file goes out.
#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "firmware/hex_loader.h"
#include "firmware/load_doubts.h"
#include "firmware/load_status.h"

#include <algorithm>
#include <iostream>

#include <wx/dcclient.h>

// A path as the user reads it: bytes the file-name conversion cannot take show as U+FFFD.
static wxString ShownPath(const std::string& path)
{
    const wxString converted(path.c_str(), *wxConvFileName);
    if (!converted.empty() || path.empty())
        return converted;
    wxString shown;
    for (unsigned char c : path)
        shown += c < 0x80 ? wxUniChar(c) : wxUniChar(0xFFFD);
    return shown;
}

// Core texts are English as the core says them; a catalogue may still carry them.
static wxString Translated(const std::string& text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}

bool TarvinFrame::KeepLoad(const std::string& path, LoadResult load)
{
    if (!load.console.empty()) {
        std::cout.write(load.console.data(), std::streamsize(load.console.size()));
        std::cout.flush();
    }
    load_error = load.refusal.code;
    // A file that gives no image leaves none: the one before it is not the file the user
    // chose, whether this one was read and refused or could not be opened at all.
    if (load.image)
        *firmware = std::move(*load.image);
    else
        *firmware = Firmware();
    ShowLoaded(path, load);
    return load.loaded();
}

void TarvinFrame::ShowLoaded(const std::string& path, const LoadResult& load)
{
    load_doubts_.clear();
    for (const LoadDoubt& doubt : LoadDoubts(load))
        load_doubts_.push_back(doubt.text);
    load_notes_ = LoadNoteTexts(load);
    if (gone_)
        return;

    const wxString full = ShownPath(path);
    const wxString name = full.AfterLast(wxFILE_SEP_PATH);
    // The head gives way when the line is too long for the window: the length and the
    // checksum at its end stay in view.
    wxString head, tail;
    if (load.loaded()) {
        const wxString signature = wxString::FromUTF8(firmware->description);
        head = signature.empty() ? wxString::Format(_("File: %s"), name)
                                 : wxString::Format(_("File: %s \"%s\""), name, signature);
        tail = wxString::Format(_(", %d bytes, checksum 0x%04X"), int(firmware->length),
                                unsigned(firmware->checksum & 0xFFFF));
    } else {
        // The system's reason comes in the user's language already: only the headline is translated.
        const std::string headline = Translated(RefusalHeadline(load.refusal)).utf8_string();
        const wxString why = wxString::FromUTF8(WithSystemReason(headline, load.refusal));
        head = wxString::Format(_("No firmware loaded: %s (%s)"), name, why);
    }
    const wxString line = head + tail;
    wxClientDC dc(file_line);
    dc.SetFont(file_line->GetFont());
    const int room = GetClientSize().x - 20 - dc.GetTextExtent(tail).x;
    const wxString shown = wxControl::Ellipsize(head, dc, wxELLIPSIZE_END, std::max(room, 0)) + tail;
    file_line->SetLabel(shown);
    file_line->SetToolTip(shown == line ? full : full + "\n" + line);
    file_line->SetName(line + "\n" + full);

    wxString list;
    for (const std::string& note : load_notes_)
        list += (list.empty() ? "" : "\n") + Translated(note);
    if (load_notes_.empty()) {
        file_note->SetLabel("");
        file_note->UnsetToolTip();
        file_note->SetName("");
        GetSizer()->Hide(file_note);
    } else {
        const wxString first = Translated(load_notes_[0]);
        const wxString more = load_notes_.size() > 1
                                  ? wxString::Format(_(" (%d more)"),
                                                     int(load_notes_.size() - 1))
                                  : wxString();
        const wxString note = (load_doubts_.empty() ? _("Warning: ") : _("Doubtful file: ")) + first;
        // Where the rest is said stays in view.
        const int note_room = GetClientSize().x - 20 - dc.GetTextExtent(more).x;
        file_note->SetLabel(wxControl::Ellipsize(note, dc, wxELLIPSIZE_END, std::max(note_room, 0)) + more);
        file_note->SetToolTip(list);
        file_note->SetName(note + more + "\n" + list);
        GetSizer()->Show(file_note);
    }
    file_menu->Enable(ID_LOAD_NOTES, !load_notes_.empty());
    Layout();
}

void TarvinFrame::OnLoadNotes(wxCommandEvent&)
{
    if (load_notes_.empty())
        return;
    wxString text;
    for (const std::string& note : load_notes_)
        text += (text.empty() ? "" : "\n\n") + Translated(note);
    wxMessageBox(text, _("Load warnings"), wxOK | (load_doubts_.empty() ? wxICON_INFORMATION : wxICON_WARNING),
                 this);
}

bool TarvinFrame::SendDoubtfulImage()
{
    if (load_doubts_.empty() || firmware->empty())
        return true;
    wxString text = wxGetTranslation(kDoubtfulFileText);
    for (const std::string& doubt : load_doubts_)
        text += "\n\n" + Translated(doubt);
    text += "\n\n" + _("Send it anyway?");
    return wxMessageBox(text, _("Send anyway?"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) == wxYES;
}
