/*
 * Words the chosen packet size and interval as one line and shows or hides the MIDI cable note
 * beneath it. Show updates the live window, while EveryText runs the same wording over all
 * combinations without touching a window.
 */
#include "app/settings_line.h"

#include "transfer/pacing.h"
#include "transfer/transfer.h"

#include "transfer/settings_choices.h"

#include <wx/wx.h>

namespace {

wxString LineText(int packet_size, int interval_ms)
{
    return wxString::Format(_("One packet of %d firmware bytes per %d ms"), packet_size, interval_ms);
}

} // namespace

SettingsLine::SettingsLine(wxWindow& window, wxStaticText& line, wxStaticText& wire_note)
    : window_(window), line_(line), wire_note_(wire_note)
{}

void SettingsLine::Show(const TransferSettings& settings)
{
    line_.SetLabel(LineText(settings.packet_size, settings.interval_ms));
    const wxString text = wxString::FromUTF8(MidiCableWarning(settings.packet_size, settings.interval_ms));
    wire_note_.SetLabel(text);
    wire_note_.Wrap(window_.GetClientSize().GetWidth() - window_.FromDIP(20));
    // An empty warning hides the note; Layout must come after, as showing or hiding an item does
    // not move its neighbours by itself.
    window_.GetSizer()->Show(&wire_note_, !text.empty());
    window_.Layout();
}

void SettingsLine::EveryText(std::vector<wxString>& lines, std::vector<wxString>& notes)
{
    for (const SettingChoice& size : kPacketSizeChoices)
        for (const SettingChoice& interval : kIntervalChoices) {
            lines.push_back(LineText(size.value, interval.value));
            const std::string note = MidiCableWarning(size.value, interval.value);
            if (!note.empty())
                notes.push_back(wxString::FromUTF8(note));
        }
}
