// The window's side of the MIDI ports: the first listing's answer (or its silence), Rescan,
// and the user's pick in the Device menu.
#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "text/display_name.h"
#include "midi/midi_output.h"

void TarvinFrame::OnDevice(wxCommandEvent& event)
{
    devices_->Pick(event.GetId() - ID_DEVICE_FIRST);
}

void TarvinFrame::ShowListingSlow()
{
    if (gone_)
        return;
    const wxString text = wxGetTranslation(wxString::FromUTF8(kServiceNotRespondingText));
    devices_->ShowNoAnswer(text);
    if (update_waiting_) {
        update_waiting_ = false;
        SetStatus(status_before_wait_);
        wxMessageBox(text, _("Could not enumerate MIDI devices"), wxICON_ERROR);
    }
}

void TarvinFrame::ShowListed(const PortListing& listing)
{
    devices_->Listed(listing.names, !listing.failure.empty());
    if (!listing.failure.empty())
        wxMessageBox(wxString::FromUTF8(DisplayText(listing.failure)), _("Could not enumerate MIDI devices"),
                     wxICON_ERROR);
    if (update_waiting_ && !gone_) {
        update_waiting_ = false;
        SetStatus(status_before_wait_);
        wxCommandEvent update(wxEVT_BUTTON, ID_UPDATE_FIRMWARE);
        OnUpdateFirmware(update);
    }
}

void TarvinFrame::OnRescanPorts(wxCommandEvent&)
{
    // The listing under way answers this already.
    if (!controller_.PortsListed())
        return;
    // The running transfer keeps its port, and the choice must keep naming it.
    if (controller_.Busy()) {
        SetStatus(_("Ports cannot be rescanned during an update."));
        return;
    }
    const std::optional<PortListing> listed = controller_.Rescan();
    if (!listed) {
        const wxString text = wxGetTranslation(wxString::FromUTF8(kServiceNotRespondingText));
        SetStatus(text);
        wxMessageBox(text, _("Could not enumerate MIDI devices"), wxICON_ERROR);
        return;
    }
    if (!listed->failure.empty()) {
        // The menu stays as it was: a list cut short would lose ports that are there.
        wxMessageBox(wxString::FromUTF8(DisplayText(listed->failure)), _("Could not enumerate MIDI devices"),
                     wxICON_ERROR);
        return;
    }
    SetStatus(devices_->Rescanned(listed->names, listed->numbering));
}
