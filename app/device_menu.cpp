#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "transfer/midi_names.h"
#include "transfer/midi_output.h"
#include "transfer/port_match.h"
#include "transfer/transfer.h"

#include <algorithm>
#include <iostream>

static const size_t max_ports = ID_DEVICE_LAST - ID_DEVICE_FIRST + 1;

// How long a quit waits for a listing under way: one that ends closes its JACK clients as
// it should, where the process's end would leave them to the server to find dead. A running
// server lists in tens of milliseconds; a stopped one never answers.
static constexpr std::chrono::milliseconds kListingGraceAtQuit{500};

void TarvinFrame::ListDevices()
{
    lister_ = std::make_unique<BoundedWork<Listing>>(
        [] {
            Listing found;
            try {
                found.midi = std::make_unique<MidiOutput>(kMidiClientName);
                found.midi->ListPorts(found.names);
            } catch (TransferError& error) {
                found.failure = error.what();
            }
            return found;
        },
        // Queued for the window's thread, unless the frame let the listing go first; its
        // queued calls go with it.
        [this] { CallAfter(&TarvinFrame::ListedDevices); });
}

void TarvinFrame::ListedDevices()
{
    if (ports_listed_ || !lister_ || !lister_->Finished())
        return;
    Listing found = lister_->Take();
    lister_.reset();
    midi = std::move(found.midi);
    ports_listed_ = true;
    // What was listed before a failure still goes into the menu.
    InsertDevices(found.names);
    if (found.names.empty() && found.failure.empty())
        InsertNoDevicesItem();
    wxCommandEvent device(wxEVT_MENU, ID_DEVICE_FIRST);
    OnDevice(device);
    if (!found.failure.empty())
        wxMessageBox(wxString::FromUTF8(found.failure), "Could not enumerate MIDI devices", wxICON_ERROR);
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

void TarvinFrame::InsertDevices(const std::vector<std::string>& names)
{
    device_names.clear();
    for (size_t i = 0; i < names.size() && i < max_ports; ++i) {
        device_menu->Insert(i, ID_DEVICE_FIRST + int(i), wxString::FromUTF8(names[i]), "", wxITEM_RADIO);
        device_names.push_back(names[i]);
    }
    if (names.size() > max_ports)
        std::cout << "Only the first " << max_ports << " of " << names.size()
                  << " MIDI output ports are listed." << std::endl;
}

void TarvinFrame::InsertNoDevicesItem()
{
    device_menu->Insert(0, ID_DEVICE_FIRST, "(No devices found)", "", wxITEM_NORMAL);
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
        SetStatus("Ports cannot be rescanned during an update.");
        return;
    }
    std::vector<std::string> names;
    try {
        if (!midi)
            midi = std::make_unique<MidiOutput>(kMidiClientName);
        midi->ListPorts(names);
    } catch (TransferError& error) {
        // The menu stays as it was: a list cut short would lose ports that are there.
        wxMessageBox(wxString::FromUTF8(error.what()), "Could not enumerate MIDI devices",
                     wxICON_ERROR);
        return;
    }

    const std::string chosen =
        device_index >= 0 && size_t(device_index) < device_names.size() ? device_names[device_index] : "";
    RemoveDevices();
    InsertDevices(names);
    // The choice follows its port by tarvin-send's --port rule: its exact name, else (where
    // the back end numbers names) that name without its number, else the one port whose
    // name has the old one in it.
    const PortMatch found = chosen.empty() ? PortMatch() : MatchPort(device_names, chosen, midi->Numbering());
    const bool lost = !chosen.empty() && found.index < 0;
    const int index = std::max(0, found.index);
    if (device_names.empty())
        InsertNoDevicesItem();
    if (!device_names.empty())
        device_menu->Check(ID_DEVICE_FIRST + index, true);
    wxCommandEvent choice(wxEVT_MENU, ID_DEVICE_FIRST + index);
    OnDevice(choice);

    const wxString chosen_text = wxString::FromUTF8(chosen);
    if (lost && device_names.empty())
        SetStatus("MIDI port \"" + chosen_text + "\" is gone; no MIDI port is found.");
    else if (lost)
        SetStatus("MIDI port \"" + chosen_text + "\" is gone; \"" + wxString::FromUTF8(device_names[0]) +
                  "\" is chosen.");
    else if (names.empty())
        SetStatus("No MIDI port is found.");
    else
        SetStatus(wxString::Format(names.size() == 1 ? "Found %zu MIDI port." : "Found %zu MIDI ports.",
                                   names.size()));
}
