#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "firmware/Firmware.h"
#include "transfer/display_name.h"
#include "transfer/midi_output.h"
#include "transfer/pacing.h"
#include "transfer/port_label.h"
#include "transfer/settings_choices.h"
#include "transfer/packet.h"
#include "transfer/transfer.h"


static_assert(ID_PACKET_LAST - ID_PACKET_FIRST + 1 == kChoiceCount, "a Timing menu id for each packet size");
static_assert(ID_INTERVAL_LAST - ID_INTERVAL_FIRST + 1 == kChoiceCount, "a Timing menu id for each interval");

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

namespace {

wxString SettingsText(const TransferSettings& settings)
{
    return wxString::Format(_("One packet of %d firmware bytes per %d ms"), settings.packet_size,
                            settings.interval_ms);
}

} // namespace

void TarvinFrame::OnPacket(wxCommandEvent& event)
{
    controller_.SetPacketSize(kPacketSizeChoices[event.GetId() - ID_PACKET_FIRST].value);
    settings_label->SetLabel(SettingsText(controller_.Settings()));
    ShowWireNote();
    ShowEstimate();
}

void TarvinFrame::OnTiming(wxCommandEvent& event)
{
    controller_.SetInterval(kIntervalChoices[event.GetId() - ID_INTERVAL_FIRST].value);
    settings_label->SetLabel(SettingsText(controller_.Settings()));
    ShowWireNote();
    ShowEstimate();
}

void TarvinFrame::ShowEstimate()
{
    if (controller_.Busy())
        return;
    const Firmware& image = controller_.Image();
    const TransferSettings& settings = controller_.Settings();
    const wxString text =
        !image.empty()
            ? wxString::FromUTF8(EstimateText(SendingMs(image.length, settings.packet_size, settings.interval_ms),
                                              controller_.CompletionPauseSeconds()))
            : _("No firmware loaded");
    SetTimeField(text);
}

void TarvinFrame::ShowWireNote()
{
    const wxString text =
        wxString::FromUTF8(MidiCableWarning(controller_.Settings().packet_size, controller_.Settings().interval_ms));
    wire_note->SetLabel(text);
    wire_note->Wrap(GetClientSize().GetWidth() - 20);
    GetSizer()->Show(wire_note, !text.empty());
    Layout();
}

wxString LongestEstimate()
{
    return wxString::FromUTF8(DurationText((99 * 60 + 59) * 1000));
}
