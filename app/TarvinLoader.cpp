#include "app/TarvinLoader.h"

#include "app/ids.h"
#include "firmware/Firmware.h"
#include "transfer/midi_output.h"

#include <iostream>

// clang-format off
wxBEGIN_EVENT_TABLE(TarvinLoader, wxApp)
    EVT_MENU(ID_OPEN, TarvinLoader::OnOpen)
    EVT_MENU(ID_UPDATE_FIRMWARE, TarvinLoader::OnUpdateFirmware)
    EVT_MENU(ID_ABOUT, TarvinLoader::OnAbout)
    EVT_MENU(ID_EXIT, TarvinLoader::OnExit)
    EVT_BUTTON(ID_UPDATE_FIRMWARE, TarvinLoader::OnUpdateFirmware)
    EVT_BUTTON(ID_EXIT_BUTTON, TarvinLoader::OnExit)
    EVT_MENU_RANGE(ID_DEVICE_FIRST, ID_DEVICE_LAST, TarvinLoader::OnDevice)
    EVT_MENU(ID_RESCAN_PORTS, TarvinLoader::OnRescanPorts)
    EVT_MENU_RANGE(ID_PACKET_FIRST, ID_PACKET_LAST, TarvinLoader::OnPacket)
    EVT_MENU_RANGE(ID_INTERVAL_FIRST, ID_INTERVAL_LAST, TarvinLoader::OnTiming)
    EVT_TIMER(ID_COMPLETION_PAUSE, TarvinLoader::OnCompletionPause)
    EVT_TIMER(wxID_ANY, TarvinLoader::OnTimer)
wxEND_EVENT_TABLE()
// clang-format on

bool TarvinLoader::OnInit()
{
    device_index = 0;
    engine.packets.console = &std::cout;
    timer = new wxTimer(this, wxID_ANY);
    pause_timer = new wxTimer(this, ID_COMPLETION_PAUSE);
    firmware = new Firmware();

    BuildMainWindow();
    BuildMenus();

    wxCommandEvent device(wxEVT_MENU, ID_DEVICE_FIRST);
    OnDevice(device);
    wxCommandEvent packet(wxEVT_MENU, ID_PACKET_LAST);
    OnPacket(packet);
    wxCommandEvent timing(wxEVT_MENU, ID_INTERVAL_FIRST + 1);
    OnTiming(timing);

    // A file named on the command line ("Open With") is loaded, and reported, in place of the default.
    const wxString file = FileArgument();
    if (file.empty())
        LoadDefaultFirmware();
    else
        LoadFirmwareFile(file);
    ShowEstimate();
    return true;
}

int TarvinLoader::OnExit()
{
    // A transfer still running when the loop ends goes no further (no trailer, port closed).
    AbandonTransfer();
    // The output's JACK client is closed here, not left for the server to find dead: a
    // server that waits on a dead client stalls every program on it for seconds.
    delete midi;
    midi = nullptr;
    delete timer;
    timer = nullptr;
    delete pause_timer;
    pause_timer = nullptr;
    delete firmware;
    firmware = nullptr;
    return wxApp::OnExit();
}

void TarvinLoader::SetStatus(const wxString& text)
{
    if (main_frame)
        main_frame->SetStatusText(text, 0);
}
