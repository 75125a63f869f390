// The window's side of the MIDI ports: the first listing's answer (or its silence), Rescan,
// and the user's pick in the Device menu.
#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "text/display_name.h"
#include "midi/midi_output.h"
#include "midi/port_watch.h"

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
    WatchPortsChange(listing);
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
    WatchPortsChange(*listed);
    SetStatus(devices_->Rescanned(listed->names, listed->numbering));
}

void TarvinFrame::WatchPortsChange(const PortListing& listed)
{
    if (!controller_.HasOutput())
        return;
    if (port_watch_ && port_watch_->Lost()) {
        // Listed again and again, once a second, until a service is met again.
        if (!listed.service_found) {
            ports_changed_ = true;
            ports_timer_.StartOnce(int(kPortPollInterval.count()));
            return;
        }
        port_watch_.reset();
    }
    if (port_watch_)
        return;
    // On the watch's thread: it only queues the notice (CallAfter may be called from any
    // thread), and never once the watch is gone (the destructor).
    port_watch_ =
        WatchPorts(controller_.BackEndName(), [this] { CallAfter(&TarvinFrame::PortsMayHaveChanged); });
}

void TarvinFrame::PortsMayHaveChanged()
{
    ports_changed_ = true;
    if (!ports_timer_.IsRunning())
        ports_timer_.StartOnce(kPortsSettleMs);
}

void TarvinFrame::OnPortsTimer(wxTimerEvent&)
{
    ApplyPortsChange();
}

void TarvinFrame::OnMenuOpen(wxMenuEvent& event)
{
    if (devices_ && devices_->Is(event.GetMenu()))
        device_menu_open_ = true;
    event.Skip();
}

void TarvinFrame::OnMenuClose(wxMenuEvent& event)
{
    if (devices_ && devices_->Is(event.GetMenu())) {
        device_menu_open_ = false;
        if (ports_changed_)
            ports_timer_.StartOnce(kPortsSettleMs);
    }
    event.Skip();
}

// As Rescan does, without a box: nobody asked for it. A running transfer keeps its port and
// the choice must keep naming it; it is shown once the transfer is over (EnableControls). An
// open Device menu keeps its items where the pointer is; the interface check, its port.
void TarvinFrame::ApplyPortsChange()
{
    if (!ports_changed_ || gone_ || !controller_.PortsListed() || controller_.Busy() || device_menu_open_)
        return;
    if (check_dialog_) {
        ports_timer_.StartOnce(kPortsSettleMs);
        return;
    }
    // A stopped service would keep the window waiting the whole bound for a listing nobody
    // asked for; it is asked again once a second, as it may go on.
    if (controller_.ServiceStopped()) {
        ports_timer_.StartOnce(int(kPortPollInterval.count()));
        return;
    }
    ports_changed_ = false;
    const std::optional<PortListing> listed = controller_.Rescan();
    if (!listed) {
        devices_->ShowNoAnswer(wxGetTranslation(wxString::FromUTF8(kServiceNotRespondingText)));
        return;
    }
    // A list cut short would lose ports that are there; an unchanged one is no news.
    if (!listed->failure.empty())
        return;
    WatchPortsChange(*listed);
    if (devices_->Lists(listed->names))
        return;
    const wxString said = devices_->Rescanned(listed->names, listed->numbering);
    // An update's outcome stays where the user looks for it; the device line says the rest.
    if (!outcome_shown_)
        SetStatus(said);
}
