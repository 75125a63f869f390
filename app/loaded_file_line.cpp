#include "app/loaded_file_line.h"

#include "app/ids.h"
#include "app/loaded_image.h"
#include "firmware/hex_loader.h"
#include "firmware/load_doubts.h"
#include "firmware/load_status.h"
#include "platform/files.h"
#include "text/display_name.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/textwrapper.h>
#include <wx/wx.h>

namespace {

// A path as the user reads it, on one line: bytes the file-name conversion cannot take,
// controls and invisible characters show as U+FFFD.
wxString ShownPath(const std::string& path)
{
    const wxString converted(path.c_str(), *wxConvFileName);
    if (!converted.empty() || path.empty())
        return wxString::FromUTF8(DisplayName(converted.utf8_string()));
    std::string shown;
    for (unsigned char c : path)
        shown += c < 0x80 ? std::string(1, char(c)) : std::string("\xEF\xBF\xBD");
    return wxString::FromUTF8(DisplayName(shown));
}

// Core texts are English as the core says them; a catalogue may still carry them.
wxString Translated(const std::string& text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}

// Lines of a text broken between words, as the window's font sets them.
class Lines : public wxTextWrapper
{
public:
    std::vector<wxString> lines;

protected:
    void OnOutputLine(const wxString& line) override { lines.push_back(line); }
};

} // namespace

LoadedFileLine::LoadedFileLine(wxWindow& window, wxStaticText& line, wxStaticText& note, wxMenu& file_menu,
                               const LoadedImage& loaded)
    : window_(window), line_(line), note_(note), file_menu_(file_menu), loaded_(loaded)
{}

void LoadedFileLine::Show(const std::string& path, const LoadResult& load)
{
    // Both lines are measured in the file line's font.
    wxClientDC dc(&line_);
    dc.SetFont(line_.GetFont());
    ShowFile(path, load, dc);
    ShowNote(dc);
    file_menu_.Enable(ID_LOAD_NOTES, !loaded_.LoadNotes().empty());
    window_.Layout();
}

void LoadedFileLine::ShowFile(const std::string& path, const LoadResult& load, wxDC& dc)
{
    const Firmware& image = loaded_.Image();
    const wxString full = ShownPath(path);
    const wxString name = full.AfterLast(wxFILE_SEP_PATH);
    // The head gives way when the line is too long for the window: the length and the
    // checksum at its end stay in view.
    wxString head, tail;
    if (load.loaded()) {
        const wxString signature = wxString::FromUTF8(DisplayName(image.description));
        head = signature.empty() ? wxString::Format(_("File: %s"), name)
                                 : wxString::Format(_("File: %s \"%s\""), name, signature);
        tail = wxString::Format(_(", %d bytes, checksum 0x%04X"), int(image.length),
                                unsigned(image.checksum & 0xFFFF));
    } else {
        // The system's reason comes in the user's language already: only the headline is translated.
        const std::string headline = Translated(RefusalHeadline(load.refusal)).utf8_string();
        const wxString why = wxString::FromUTF8(WithSystemReason(headline, load.refusal));
        // The reason is what the user needs whole: broken between words, never cut.
        ShowWrapped(wxString::Format(_("No firmware loaded: %s (%s)"), name, why), full);
        return;
    }
    const wxString line = head + tail;
    const int room = window_.GetClientSize().x - window_.FromDIP(20) - dc.GetTextExtent(tail).x;
    const wxString shown = wxControl::Ellipsize(head, dc, wxELLIPSIZE_END, std::max(room, 0)) + tail;
    line_.SetLabel(shown);
    line_.SetToolTip(shown == line ? full : full + "\n" + line);
    line_.SetName(line + "\n" + full);
}

void LoadedFileLine::ShowNoneYet(const std::vector<std::filesystem::path>& places)
{
    // A fresh install has no firmware file: the vendor's is a download. That is no error.
    const wxString invitation =
        wxString::Format(_("No firmware file yet. To load one, choose %s > %s or drop a .hex file on this "
                           "window."),
                         wxStripMenuCodes(_("&File")), wxStripMenuCodes(_("&Open...")));
    wxString tip = _("At start the updater loads the first of:");
    for (const std::filesystem::path& place : places)
        tip += "\n" + ShownPath(FilePathText(place));
    ShowWrapped(invitation, tip);
    wxClientDC dc(&line_);
    dc.SetFont(line_.GetFont());
    ShowNote(dc);
    file_menu_.Enable(ID_LOAD_NOTES, !loaded_.LoadNotes().empty());
    window_.Layout();
}

void LoadedFileLine::ShowWrapped(const wxString& text, const wxString& tip)
{
    const int room = std::max(window_.GetClientSize().x - window_.FromDIP(20), 1);
    const wxString ellipsis = wxString::FromUTF8("\u2026");
    Lines wrapped;
    wrapped.Wrap(&line_, text, room);
    // Cut short, the last line shown ends in the ellipsis: the lines make room for it.
    Lines cut;
    if (wrapped.lines.size() > kMostLines)
        cut.Wrap(&line_, text, std::max(room - line_.GetTextExtent(ellipsis).x, 1));
    const std::vector<wxString>& lines = wrapped.lines.size() > kMostLines ? cut.lines : wrapped.lines;
    wxString shown;
    for (size_t i = 0; i < lines.size() && i < kMostLines; ++i)
        shown += (i ? "\n" : "") + lines[i];
    if (wrapped.lines.size() > kMostLines)
        shown += ellipsis;
    line_.SetLabel(shown);
    // A word longer than the line (a file's name) is still cut by the label itself.
    const bool whole =
        wrapped.lines.size() <= kMostLines &&
        std::all_of(wrapped.lines.begin(), wrapped.lines.end(), [&](const wxString& line) {
            return line_.GetTextExtent(line).x <= window_.GetClientSize().x - window_.FromDIP(20);
        });
    line_.SetToolTip(whole ? tip : tip + "\n" + text);
    line_.SetName(text + "\n" + tip);
}

void LoadedFileLine::ShowNote(wxDC& dc)
{
    const std::vector<std::string>& notes = loaded_.LoadNotes();
    wxString list;
    for (const std::string& note : notes)
        list += (list.empty() ? "" : "\n") + Translated(note);
    if (notes.empty()) {
        note_.SetLabel("");
        note_.UnsetToolTip();
        note_.SetName("");
        window_.GetSizer()->Hide(&note_);
    } else {
        const wxString first = Translated(notes[0]);
        const wxString more =
            notes.size() > 1 ? wxString::Format(_(" (%d more)"), int(notes.size() - 1)) : wxString();
        const wxString note = (loaded_.LoadDoubts().empty() ? _("Warning: ") : _("Doubtful file: ")) + first;
        // Where the rest is said stays in view.
        const int note_room = window_.GetClientSize().x - window_.FromDIP(20) - dc.GetTextExtent(more).x;
        note_.SetLabel(wxControl::Ellipsize(note, dc, wxELLIPSIZE_END, std::max(note_room, 0)) + more);
        note_.SetToolTip(list);
        note_.SetName(note + more + "\n" + list);
        window_.GetSizer()->Show(&note_);
    }
}

void LoadedFileLine::ShowNotes()
{
    const std::vector<std::string>& notes = loaded_.LoadNotes();
    if (notes.empty())
        return;
    wxString text;
    for (const std::string& note : notes)
        text += (text.empty() ? "" : "\n\n") + Translated(note);
    wxMessageBox(text, _("Load warnings"),
                 wxOK | (loaded_.LoadDoubts().empty() ? wxICON_INFORMATION : wxICON_WARNING), &window_);
}

bool LoadedFileLine::MaySend()
{
    if (loaded_.LoadDoubts().empty() || loaded_.Image().empty())
        return true;
    wxString text = wxGetTranslation(kDoubtfulFileText);
    for (const std::string& doubt : loaded_.LoadDoubts())
        text += "\n\n" + Translated(doubt);
    text += "\n\n" + _("Send it anyway?");
    return wxMessageBox(text, _("Send anyway?"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, &window_) == wxYES;
}
