#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "app/interface_check_dialog.h"
#include "transfer/settings_choices.h"

void TarvinFrame::OnCheckInterface(wxCommandEvent&)
{
    if (check_dialog_) {
        check_dialog_->Raise();
        return;
    }
    // The check sends on the port the update would use.
    if (controller_.Busy()) {
        SetStatus(_("The MIDI interface cannot be checked during an update."));
        return;
    }
    const std::string output = devices_->ChosenName();
    if (output.empty()) {
        SetStatus(_("Choose the interface's MIDI output in the Device menu first."));
        return;
    }
    check_dialog_ = new InterfaceCheckDialog(this, output, [this](const CheckSetting& setting) {
        ApplySettings(setting.packet_size, setting.interval_ms);
        SetStatus(
            wxString::Format(_("Timing set to %d bytes every %d ms, as the interface check recommends."),
                             setting.packet_size, setting.interval_ms));
    });
}

void TarvinFrame::ApplySettings(int packet_size, int interval_ms)
{
    const int packet = ChoiceIndex(kPacketSizeChoices, packet_size);
    const int interval = ChoiceIndex(kIntervalChoices, interval_ms);
    if (packet >= 0) {
        timing_menu->Check(ID_PACKET_FIRST + packet, true);
        wxCommandEvent event(wxEVT_MENU, ID_PACKET_FIRST + packet);
        OnPacket(event);
    }
    if (interval >= 0) {
        timing_menu->Check(ID_INTERVAL_FIRST + interval, true);
        wxCommandEvent event(wxEVT_MENU, ID_INTERVAL_FIRST + interval);
        OnTiming(event);
    }
}
