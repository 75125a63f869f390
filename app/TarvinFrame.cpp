#include "app/TarvinFrame.h"

#include "app/accessible.h"
#include "app/ids.h"
#include "app/loaded_file_line.h"
#include "app/settings_line.h"
#include "app/time_field.h"
#include "app/window_gone.h"
#include "app/window_icon.h"
#include "midi/port_watch.h"
#include "transfer/settings_choices.h"

// clang-format off
wxBEGIN_EVENT_TABLE(TarvinFrame, wxFrame)
    EVT_MENU(ID_OPEN, TarvinFrame::OnOpen)
    EVT_MENU(ID_LOAD_NOTES, TarvinFrame::OnLoadNotes)
    EVT_MENU(ID_EXPORT, TarvinFrame::OnExport)
    EVT_MENU(ID_UPDATE_FIRMWARE, TarvinFrame::OnUpdateFirmware)
    EVT_MENU(ID_ABOUT, TarvinFrame::OnAbout)
    EVT_MENU(ID_EXIT, TarvinFrame::OnExit)
    EVT_BUTTON(ID_UPDATE_FIRMWARE, TarvinFrame::OnUpdateFirmware)
    EVT_BUTTON(ID_EXIT_BUTTON, TarvinFrame::OnExit)
    EVT_MENU_RANGE(ID_DEVICE_FIRST, ID_DEVICE_LAST, TarvinFrame::OnDevice)
    EVT_MENU(ID_RESCAN_PORTS, TarvinFrame::OnRescanPorts)
    EVT_TIMER(ID_PORTS_TIMER, TarvinFrame::OnPortsTimer)
    EVT_MENU_OPEN(TarvinFrame::OnMenuOpen)
    EVT_MENU_CLOSE(TarvinFrame::OnMenuClose)
    EVT_MENU(ID_CHECK_INTERFACE, TarvinFrame::OnCheckInterface)
    EVT_MENU_RANGE(ID_PACKET_FIRST, ID_PACKET_LAST, TarvinFrame::OnPacket)
    EVT_MENU_RANGE(ID_INTERVAL_FIRST, ID_INTERVAL_LAST, TarvinFrame::OnTiming)
    // The frame has no close box, yet a window manager can still ask it to close.
    EVT_CLOSE(TarvinFrame::OnClose)
    // Moved to a display of another scale (Windows).
    EVT_DPI_CHANGED(TarvinFrame::OnDpiChanged)
wxEND_EVENT_TABLE()
    // clang-format on

    // No resize border, maximise or close box: the window is fixed and ends only through Exit.
    TarvinFrame::TarvinFrame(const FrameStart& start)
    : wxFrame(nullptr, wxID_ANY, _("Tarvin Firmware Updater"), wxDefaultPosition,
              wxWindow::FromDIP(wxSize(400, 300), nullptr),
              wxCAPTION | wxCLIP_CHILDREN | wxSYSTEM_MENU | wxMINIMIZE_BOX),
      controller_(*this, loaded_, start.completion_pause_seconds), quit_(*this, controller_),
      ports_timer_(this, ID_PORTS_TIMER)
{
    SetIcons(WindowIcons());
    lines_ = BuildMainWindow();
    const Lines& lines = lines_;
    wxMenu* device_menu = BuildMenus();
    FitToLongestTexts(lines);
    Show(true);
    // Not on Update Firmware: a stray Enter would start flashing the port chosen for the
    // user. Nothing has the focus, or else Exit: the first Tab goes to Update Firmware.
    StartWithoutFocus(this, exit_button);
    devices_ = std::make_unique<::DeviceMenu>(*device_menu, *lines.device);
    file_line_ = std::make_unique<LoadedFileLine>(*this, *lines.file, *lines.file_note, *file_menu, loaded_);

    devices_->ShowLooking();
    wxCommandEvent packet(wxEVT_MENU, ID_PACKET_FIRST + ChoiceIndex(kPacketSizeChoices, kDefaultPacketSize));
    OnPacket(packet);
    wxCommandEvent timing(wxEVT_MENU, ID_INTERVAL_FIRST + ChoiceIndex(kIntervalChoices, kDefaultIntervalMs));
    OnTiming(timing);

    // A file named on the command line ("Open With") is loaded, and reported, in place of the default.
    if (start.file_named)
        LoadFirmwareBytes(start.file);
    else
        LoadDefaultFirmware();
    time_->ShowEstimate(loaded_.Image());
    controller_.ListDevices();
}

TarvinFrame::~TarvinFrame()
{
    // The toolkit destroys the native window after this: that is no news to act on.
    StopWatchingForWindowGone();
    // Before the handler goes: nothing is queued to it after this.
    port_watch_.reset();
    ports_timer_.Stop();
    // Nothing is left to show a transfer's outcome or to cancel it with.
    controller_.ReleaseOutput();
    if (wxTheApp)
        wxTheApp->ExitMainLoop();
}

void TarvinFrame::SetStatus(const wxString& text)
{
    outcome_shown_ = false;
    if (!gone_)
        SetStatusText(text, 0);
}

void TarvinFrame::SetOutcome(const wxString& text)
{
    SetStatus(text);
    outcome_shown_ = true;
}
