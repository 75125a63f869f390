#include "app/TarvinLoader.h"

#include "app/command_line.h"
#include "app/ids.h"
#include "firmware/Firmware.h"
#include "transfer/settings_choices.h"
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
    // Nothing is made before the command line is read: the toolkit calls no OnExit after
    // a start-up that ends here.
    main_frame = nullptr;
    timer = pause_timer = nullptr;
    firmware = nullptr;
    // A file named is that file or nothing: never the default in its place.
    const CommandLine line = ReadCommandLine(ProcessArguments(), ToolkitArguments());
    if (line.kind == CommandLine::HELP) {
        std::cout << UsageText() << std::flush;
        EndAtStartUp(0);
        return false;
    }
    if (line.kind == CommandLine::REFUSED) {
        RefuseCommandLine(line.error);
        return false;
    }

    device_index = 0;
    engine.packets.console = &std::cout;
    timer = new wxTimer(this, wxID_ANY);
    pause_timer = new wxTimer(this, ID_COMPLETION_PAUSE);
    firmware = new Firmware();

    BuildMainWindow();
    BuildMenus();

    wxCommandEvent device(wxEVT_MENU, ID_DEVICE_FIRST);
    OnDevice(device);
    wxCommandEvent packet(wxEVT_MENU, ID_PACKET_FIRST + ChoiceIndex(kPacketSizeChoices, kDefaultPacketSize));
    OnPacket(packet);
    wxCommandEvent timing(wxEVT_MENU, ID_INTERVAL_FIRST + ChoiceIndex(kIntervalChoices, kDefaultIntervalMs));
    OnTiming(timing);

    // A file named on the command line ("Open With") is loaded, and reported, in place of the default.
    if (line.kind == CommandLine::FILE)
        LoadFirmwareBytes(line.file);
    else
        LoadDefaultFirmware();
    ShowEstimate();
    return true;
}

std::vector<wxString> TarvinLoader::ToolkitArguments() const
{
    std::vector<wxString> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    return args;
}

// A terminal user reads standard error; one who started the program from the desktop sees
// the box. The window does not open: what was meant is not known.
void TarvinLoader::RefuseCommandLine(const std::string& error)
{
    std::cerr << "tarvin-updater: " << error << "\n" << UsageText() << std::flush;
    wxMessageBox(wxString::FromUTF8(error + "\n\n" + UsageText()), "Tarvin Firmware Updater",
                 wxOK | wxICON_ERROR);
    EndAtStartUp(1);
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
