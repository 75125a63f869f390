#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "firmware/Firmware.h"
#include "transfer/display_name.h"
#include "transfer/pacing.h"
#include "transfer/port_label.h"
#include "transfer/settings_choices.h"
#include "transfer/packet.h"
#include "transfer/transfer.h"


static_assert(ID_PACKET_LAST - ID_PACKET_FIRST + 1 == kChoiceCount, "a Timing menu id for each packet size");
static_assert(ID_INTERVAL_LAST - ID_INTERVAL_FIRST + 1 == kChoiceCount, "a Timing menu id for each interval");

void TarvinFrame::OnDevice(wxCommandEvent& event)
{
    ChooseDevice(event.GetId() - ID_DEVICE_FIRST, true);
}

void TarvinFrame::ChooseDevice(int index, bool by_hand)
{
    device_index = index >= 0 && size_t(index) < device_names.size() ? index : -1;
    device_by_hand_ = by_hand && device_index >= 0;
    // The marks follow the choice, not the click: a click on the marked item clears it.
    for (size_t i = 0; i < device_names.size(); ++i)
        device_menu->Check(ID_DEVICE_FIRST + int(i), int(i) == device_index);
    wxString shown;
    // A port's full name may not fit the fixed window: the line shows it readable, its
    // tooltip and the menu in full.
    if (device_index >= 0) {
        const std::string name = DisplayName(device_names[device_index]);
        shown = wxString::FromUTF8(ReadablePortName(name));
        device_label->SetToolTip(wxString::FromUTF8(name));
    } else {
        if (!device_names.empty())
            shown = _("choose the instrument's port in the Device menu");
        else if (wxMenuItem* item = device_menu->FindItem(ID_DEVICE_FIRST))
            shown = item->GetItemLabelText();
        device_label->UnsetToolTip();
    }
    // Another program's name is shown as it is: an ampersand in it marks no mnemonic.
    device_label->SetLabelText(wxString::Format(_("Device: %s"), shown));
}

static wxString SettingsText(const TransferSettings& settings)
{
    return wxString::Format(_("One packet of %d firmware bytes per %d ms"), settings.packet_size,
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
    const wxString text =
        !firmware->empty()
            ? wxString::FromUTF8(EstimateText(
                  SendingMs(firmware->length, engine.settings.packet_size, engine.settings.interval_ms),
                  engine.completion_pause_seconds))
            : _("No firmware loaded");
    SetTimeField(text);
}

void TarvinFrame::ShowWireNote()
{
    const wxString text =
        wxString::FromUTF8(MidiCableWarning(engine.settings.packet_size, engine.settings.interval_ms));
    wire_note->SetLabel(text);
    wire_note->Wrap(GetClientSize().GetWidth() - 20);
    GetSizer()->Show(wire_note, !text.empty());
    Layout();
}

wxString LongestEstimate()
{
    return wxString::FromUTF8(DurationText((99 * 60 + 59) * 1000));
}
