#include "app/TarvinLoader.h"

#include "app/ids.h"
#include "transfer/midi_output.h"

#include <iostream>

MidiOutput* midi = nullptr;

void TarvinLoader::ListDevices()
{
    const size_t max_ports = ID_DEVICE_LAST - ID_DEVICE_FIRST + 1;
    std::vector<std::string> names;
    try {
        midi = new MidiOutput("RtMidi Output Client");
        midi->ListPorts(names);
    } catch (RtMidiError& error) {
        // What was listed before the failure still goes into the menu.
        AppendDevices(names, max_ports);
        wxMessageBox(wxString::FromUTF8(error.getMessage()), "Could not enumerate MIDI devices",
                     wxICON_ERROR);
        return;
    }
    AppendDevices(names, max_ports);
    if (names.empty()) {
        device_menu->Append(ID_DEVICE_FIRST, "(No devices found)", "", wxITEM_NORMAL);
        device_menu->Enable(ID_DEVICE_FIRST, false);
    }
}

void TarvinLoader::AppendDevices(const std::vector<std::string>& names, size_t max_ports)
{
    for (size_t i = 0; i < names.size() && i < max_ports; ++i) {
        device_menu->Append(ID_DEVICE_FIRST + int(i), wxString::FromUTF8(names[i]), "", wxITEM_RADIO);
        device_names.push_back(names[i]);
    }
    if (names.size() > max_ports)
        std::cout << "Only the first " << max_ports << " of " << names.size()
                  << " MIDI output ports are listed." << std::endl;
}
