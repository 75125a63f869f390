#include "app/TarvinLoader.h"

#include "app/ids.h"
#include "firmware/Firmware.h"
#include "transfer/pacing.h"
#include "transfer/settings_choices.h"
#include "transfer/packet.h"
#include "transfer/transfer.h"


static_assert(ID_PACKET_LAST - ID_PACKET_FIRST + 1 == kChoiceCount, "a Timing menu id for each packet size");
static_assert(ID_INTERVAL_LAST - ID_INTERVAL_FIRST + 1 == kChoiceCount, "a Timing menu id for each interval");

void TarvinLoader::OnDevice(wxCommandEvent& event)
{
    device_index = event.GetId() - ID_DEVICE_FIRST;
    wxString text = "Device: ";
    if (wxMenuItem* item = device_menu->FindItem(event.GetId()))
        text += item->GetItemLabelText();
    device_label->SetLabel(text);
}

static wxString SettingsText()
{
    return wxString::Format("One packet of %d firmware bytes per %d ms", PKT_DATA_SIZE, INTERVAL);
}

void TarvinLoader::OnPacket(wxCommandEvent& event)
{
    PKT_DATA_SIZE = kPacketSizeChoices[event.GetId() - ID_PACKET_FIRST].value;
    settings_label->SetLabel(SettingsText());
    ShowWireNote();
    ShowEstimate();
}

void TarvinLoader::OnTiming(wxCommandEvent& event)
{
    INTERVAL = kIntervalChoices[event.GetId() - ID_INTERVAL_FIRST].value;
    settings_label->SetLabel(SettingsText());
    ShowWireNote();
    ShowEstimate();
}

void TarvinLoader::ShowEstimate()
{
    if (Busy())
        return;
    const wxString text = firmware->loaded
                              ? wxString(EstimateText(SendingMs(firmware->length, PKT_DATA_SIZE, INTERVAL),
                                                      completion_pause_seconds))
                              : wxString("No firmware loaded");
    SetTimeField(text);
}

void TarvinLoader::ShowWireNote()
{
    const wxString text = MidiCableWarning(PKT_DATA_SIZE, INTERVAL);
    wire_note->SetLabel(text);
    wire_note->Wrap(main_frame->GetClientSize().GetWidth() - 20);
    main_frame->GetSizer()->Show(wire_note, !text.empty());
    main_frame->Layout();
}
