#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "firmware/Firmware.h"
#include "transfer/pacing.h"
#include "transfer/packet.h"
#include "transfer/transfer.h"

static const int packet_sizes[] = {64, 128, 256};
static const int intervals[] = {150, 250, 500};

void TarvinFrame::OnDevice(wxCommandEvent& event)
{
    device_index = event.GetId() - ID_DEVICE_FIRST;
    wxString text = "Device: ";
    if (wxMenuItem* item = device_menu->FindItem(event.GetId()))
        text += item->GetItemLabelText();
    device_label->SetLabel(text);
}

static wxString SettingsText(const TransferSettings& settings)
{
    return wxString::Format("One packet of %d firmware bytes per %d ms", settings.packet_size,
                            settings.interval_ms);
}

void TarvinFrame::OnPacket(wxCommandEvent& event)
{
    engine.settings.packet_size = packet_sizes[event.GetId() - ID_PACKET_FIRST];
    settings_label->SetLabel(SettingsText(engine.settings));
    ShowWireNote();
    ShowEstimate();
}

void TarvinFrame::OnTiming(wxCommandEvent& event)
{
    engine.settings.interval_ms = intervals[event.GetId() - ID_INTERVAL_FIRST];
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
