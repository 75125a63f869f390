#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "transfer/display_name.h"
#include "transfer/midi_names.h"
#include "transfer/midi_output.h"
#include "transfer/port_choice.h"
#include "transfer/port_match.h"
#include "transfer/transfer.h"

#include <algorithm>
#include <iostream>

static const size_t max_ports = ID_DEVICE_LAST - ID_DEVICE_FIRST + 1;

// How long a quit waits for a listing under way: one that ends closes its JACK clients as
// it should, where the process's end would leave them to the server to find dead. A running
// server lists in tens of milliseconds; a stopped one never answers.
static constexpr std::chrono::milliseconds kListingGraceAtQuit{500};

TarvinFrame::Listing TarvinFrame::ListPortsThrough(std::unique_ptr<MidiOutput> output)
{
    Listing found;
    try {
        if (!output)
            output = std::make_unique<MidiOutput>(kMidiClientName);
        found.midi = std::move(output);
        found.midi->ListPorts(found.names);
    } catch (TransferError& error) {
        found.failure = error.what();
    }
    return found;
}

void TarvinFrame::ListDevices()
{
    lister_ = std::make_unique<BoundedWork<Listing>>(
        [] { return ListPortsThrough(nullptr); },
        // Queued for the window's thread, unless the frame let the listing go first; its
        // queued calls go with it.
        [this] { CallAfter(&TarvinFrame::ListedDevices); });
    listing_timer_->StartOnce(int(kServiceAnswerBound.count()));
}

void TarvinFrame::OnListingSlow(wxTimerEvent&)
{
    if (ports_listed_ || gone_)
        return;
    const wxString text = wxGetTranslation(kServiceNotRespondingText);
    device_label->SetLabelText(wxString::Format(_("Device: %s"), text));
    if (update_waiting_) {
        update_waiting_ = false;
        SetStatus(status_before_wait_);
        wxMessageBox(text, _("Could not enumerate MIDI devices"), wxICON_ERROR);
    }
}

void TarvinFrame::ListedDevices()
{
    if (ports_listed_ || !lister_ || !lister_->Finished())
        return;
    listing_timer_->Stop();
    Listing found = lister_->Take();
    lister_.reset();
    midi = std::move(found.midi);
    ports_listed_ = true;
    // What was listed before a failure still goes into the menu.
    InsertDevices(found.names);
    if (found.names.empty() && found.failure.empty())
        InsertNoDevicesItem();
    ChooseDevice(DefaultPort(device_names), false);
    if (!found.failure.empty())
        wxMessageBox(wxString::FromUTF8(ValidUtf8(found.failure)), _("Could not enumerate MIDI devices"),
                     wxICON_ERROR);
    if (update_waiting_ && !gone_) {
        update_waiting_ = false;
        SetStatus(status_before_wait_);
        wxCommandEvent update(wxEVT_BUTTON, ID_UPDATE_FIRMWARE);
        OnUpdateFirmware(update);
    }
}

void TarvinFrame::StopListing()
{
    if (!lister_)
        return;
    // Finished, what it made and the window did not take goes now (its JACK clients close);
    // else the program ends without it (MainExitStatus).
    lister_->WaitUntil(std::chrono::steady_clock::now() + kListingGraceAtQuit);
    lister_.reset();
}

// Another program's name is shown as it is, on one line: an ampersand marks no mnemonic.
// Ports that take whatever is sent to them without being an instrument say so.
static wxString PortItemLabel(const std::string& name)
{
    const wxString label = wxControl::EscapeMnemonics(wxString::FromUTF8(DisplayName(name)));
    switch (KindOfPort(name)) {
    case PortKind::loopback:
        return label + " " + _("(loopback)");
    case PortKind::software_synth:
        return label + " " + _("(software synthesizer)");
    default:
        return label;
    }
}

void TarvinFrame::InsertDevices(const std::vector<std::string>& names)
{
    device_names.clear();
    // Check items, not radio ones: a radio group always has one marked, and the window may
    // choose none.
    for (size_t i = 0; i < names.size() && i < max_ports; ++i) {
        device_menu->Insert(i, ID_DEVICE_FIRST + int(i), PortItemLabel(names[i]), "", wxITEM_CHECK);
        device_names.push_back(names[i]);
    }
    if (names.size() > max_ports)
        std::cout << "Only the first " << max_ports << " of " << names.size()
                  << " MIDI output ports are listed." << std::endl;
}

void TarvinFrame::InsertNoDevicesItem()
{
    device_menu->Insert(0, ID_DEVICE_FIRST, _("(No devices found)"), "", wxITEM_NORMAL);
    device_menu->Enable(ID_DEVICE_FIRST, false);
}

void TarvinFrame::RemoveDevices()
{
    for (int id = ID_DEVICE_FIRST; id <= ID_DEVICE_LAST; ++id)
        if (device_menu->FindChildItem(id))
            device_menu->Destroy(id);
}

// Ports come and go after start-up: an instrument in bootloader mode often has a USB
// port of its own that appears only then.
void TarvinFrame::OnRescanPorts(wxCommandEvent&)
{
    // The listing under way answers this already.
    if (!ports_listed_)
        return;
    // The running transfer keeps its port, and device_index must keep naming it.
    if (Busy()) {
        SetStatus(_("Ports cannot be rescanned during an update."));
        return;
    }
    // The output goes with the listing: one that never returns keeps it, and the next
    // rescan makes another.
    auto output = std::make_shared<std::unique_ptr<MidiOutput>>(std::move(midi));
    BoundedWork<Listing> rescan([output] { return ListPortsThrough(std::move(*output)); });
    if (!rescan.WaitUntil(std::chrono::steady_clock::now() + kServiceAnswerBound)) {
        rescan.Abandon();
        const wxString text = wxGetTranslation(kServiceNotRespondingText);
        SetStatus(text);
        wxMessageBox(text, _("Could not enumerate MIDI devices"), wxICON_ERROR);
        return;
    }
    Listing listed = rescan.Take();
    midi = std::move(listed.midi);
    if (!listed.failure.empty()) {
        // The menu stays as it was: a list cut short would lose ports that are there.
        wxMessageBox(wxString::FromUTF8(ValidUtf8(listed.failure)), _("Could not enumerate MIDI devices"),
                     wxICON_ERROR);
        return;
    }
    const std::vector<std::string>& names = listed.names;

    const std::string chosen =
        device_index >= 0 && size_t(device_index) < device_names.size() ? device_names[device_index] : "";
    RemoveDevices();
    InsertDevices(names);
    if (device_names.empty())
        InsertNoDevicesItem();
    // The user's choice follows its port by tarvin-send's --port rule: its exact name, else
    // (where the back end numbers names) that name without its number, else the one port
    // whose name has the old one in it. The window's own choice is made again: the
    // instrument's port may have come.
    const PortMatch found = chosen.empty() ? PortMatch() : MatchPort(device_names, chosen, midi->Numbering());
    const bool lost = !chosen.empty() && found.index < 0;
    if (found.index >= 0 && device_by_hand_)
        ChooseDevice(found.index, true);
    else
        ChooseDevice(DefaultPort(device_names), false);

    const wxString chosen_text = wxString::FromUTF8(DisplayName(chosen));
    const wxString now_text =
        device_index >= 0 ? wxString::FromUTF8(DisplayName(device_names[device_index])) : "";
    if (lost && device_names.empty())
        SetStatus(wxString::Format(_("MIDI port \"%s\" is gone; no MIDI port is found."), chosen_text));
    else if (lost && device_index >= 0)
        SetStatus(wxString::Format(_("MIDI port \"%s\" is gone; \"%s\" is chosen."), chosen_text, now_text));
    else if (lost)
        SetStatus(wxString::Format(
            _("MIDI port \"%s\" is gone; choose the instrument's port in the Device menu."), chosen_text));
    else if (found.index >= 0 && device_index >= 0 && device_index != found.index)
        SetStatus(wxString::Format(_("Found %zu MIDI ports; \"%s\" is chosen."), names.size(), now_text));
    else if (names.empty())
        SetStatus(_("No MIDI port is found."));
    else
        SetStatus(wxString::Format(names.size() == 1 ? _("Found %zu MIDI port.") : _("Found %zu MIDI ports."),
                                   names.size()));
}
