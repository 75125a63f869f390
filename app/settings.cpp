#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "firmware/Firmware.h"
#include "transfer/pacing.h"
#include "transfer/port_label.h"
#include "transfer/settings_choices.h"
#include "transfer/packet.h"
#include "transfer/transfer.h"


static_assert(ID_PACKET_LAST - ID_PACKET_FIRST + 1 == kChoiceCount, "a Timing menu id for each packet size");
static_assert(ID_INTERVAL_LAST - ID_INTERVAL_FIRST + 1 == kChoiceCount, "a Timing menu id for each interval");

void TarvinFrame::OnDevice(wxCommandEvent& event)
{
    device_index = event.GetId() - ID_DEVICE_FIRST;
    wxString text = "Device: ";
    // A port's full name may not fit the fixed window: the line shows it readable, its
    // tooltip and the menu in full.
    if (size_t(device_index) < device_names.size()) {
        text += wxString::FromUTF8(ReadablePortName(device_names[device_index]));
        device_label->SetToolTip(wxString::FromUTF8(device_names[device_index]));
    } else {
        if (wxMenuItem* item = device_menu->FindItem(event.GetId()))
            text += item->GetItemLabelText();
        device_label->UnsetToolTip();
    }
    device_label->SetLabel(text);
}

static wxString SettingsText(const TransferSettings& settings)
{
    return wxString::Format("One packet of %d firmware bytes per %d ms", settings.packet_size,
                            settings.interval_ms);
}

void TarvinFrame::OnPacket(wxCommandEvent& event)
{
    engine.settings.packet_size = kPacketSizeChoices[event.GetId() - ID_PACKET_FIRST].value;
    settings_label->SetLabel(SettingsText(engine.settings));
    ShowWireNote();
    ShowEstimate();
}

void TarvinFrame::OnTiming(wxCommandEvent& event)
{
    engine.settings.interval_ms = kIntervalChoices[event.GetId() - ID_INTERVAL_FIRST].value;
    settings_label->SetLabel(SettingsText(engine.settings));
    ShowWireNote();
    ShowEstimate();
}

void TarvinFrame::ShowEstimate()
{
    if (Busy())
        return;
    const wxString text = !firmware->empty()
                              ? wxString(EstimateText(SendingMs(firmware->length, engine.settings.packet_size,
                                                                engine.settings.interval_ms),
                                                      engine.completion_pause_seconds))
                              : wxString("No firmware loaded");
    SetTimeField(text);
}

void TarvinFrame::ShowWireNote()
{
    const wxString text = MidiCableWarning(engine.settings.packet_size, engine.settings.interval_ms);
    wire_note->SetLabel(text);
    wire_note->Wrap(GetClientSize().GetWidth() - 20);
    GetSizer()->Show(wire_note, !text.empty());
    Layout();
}
