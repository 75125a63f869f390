#include "app/settings_line.h"

#include "transfer/pacing.h"
#include "transfer/transfer.h"

#include <wx/wx.h>

SettingsLine::SettingsLine(wxWindow& window, wxStaticText& line, wxStaticText& wire_note)
    : window_(window), line_(line), wire_note_(wire_note)
{}

void SettingsLine::Show(const TransferSettings& settings)
{
    line_.SetLabel(wxString::Format(_("One packet of %d firmware bytes per %d ms"), settings.packet_size,
                                    settings.interval_ms));
    const wxString text = wxString::FromUTF8(MidiCableWarning(settings.packet_size, settings.interval_ms));
    wire_note_.SetLabel(text);
    wire_note_.Wrap(window_.GetClientSize().GetWidth() - 20);
    window_.GetSizer()->Show(&wire_note_, !text.empty());
    window_.Layout();
}
