#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/wx.h>

#include "app/device_menu.h"
#include "app/loaded_image.h"
#include "app/quit_guard.h"
#include "app/transfer_controller.h"
#include "transfer/transfer.h"

struct DeliveryVerdict;
class InterfaceCheckDialog;
class LoadedFileLine;
class PortWatch;
class SettingsLine;
class TimeField;

// How the window starts: the command line's file, and what the application hands over.
struct FrameStart
{
    // The file system's own bytes; empty: the default firmware file.
    std::string file;
    bool file_named = false;
    int completion_pause_seconds = shipped_completion_pause_seconds;
};

// The updater's one window: its controls and menus, drawn from what its transfer controller
// reports, and the handlers that turn the user's commands into the controller's calls. Its
// lines and fields are parts of their own (the device line with the Device menu, the loaded
// file's lines, the settings line, the time field), and so is the question before a quit.
// Everything here runs on the window's thread.
class TarvinFrame : public wxFrame, private TransferView
{
public:
    explicit TarvinFrame(const FrameStart& start);
    ~TarvinFrame() override;

    // The output, the transfer and its timers; the window only shows them.
    TransferController& Controller() { return controller_; }
    const TransferController& Controller() const { return controller_; }
    // The image loaded last and what its load said.
    LoadedImage& Loaded() { return loaded_; }
    const LoadedImage& Loaded() const { return loaded_; }
    // The Device menu's ports and the one chosen.
    const ::DeviceMenu& Devices() const { return *devices_; }
    // The ports were heard to change, and the menu is kept as it is for now (a transfer runs,
    // the Device menu is open).
    bool PortsChangeHeld() const { return ports_changed_ && !ports_timer_.IsRunning(); }
    // The Device menu is open (the toolkit said so).
    bool DeviceMenuOpen() const { return device_menu_open_; }

    // Loads files dropped on the window as File > Open loads one; false when refused.
    bool OpenDroppedFiles(const wxArrayString& files);
    // Loads a file the system hands over by name (Finder's "Open With") as one named on the
    // command line: the image before it goes even when this one cannot be opened. Refused
    // as a drop is.
    bool OpenNamedFiles(const wxArrayString& files);
    // Loads path into the image and reports the outcome in the status line and the
    // loaded-file line, as File > Open does once its dialog has given the path.
    void LoadFirmwareFile(const wxString& path);

    // The native window is gone from outside; the frame object lives on until deleted.
    bool Gone() const { return gone_; }
    // The interface check's dialog while it is open; null otherwise.
    InterfaceCheckDialog* CheckDialog() const { return check_dialog_; }
    // Chooses these settings in the Timing menu, as clicks on its items would.
    void ApplySettings(int packet_size, int interval_ms);

private:
    // Handlers.
    void OnOpen(wxCommandEvent& event);
    void OnUpdateFirmware(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnDevice(wxCommandEvent& event);
    void OnPacket(wxCommandEvent& event);
    void OnTiming(wxCommandEvent& event);
    void OnRescanPorts(wxCommandEvent& event);
    // The ports heard to change, once they have settled.
    void OnPortsTimer(wxTimerEvent& event);
    // The Device menu opened or closed: its items stay as they are while it is open.
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);
    // Device > Check MIDI Interface: the interface check on the chosen port, in a dialog.
    void OnCheckInterface(wxCommandEvent& event);
    // File > Load Warnings: the loaded file's doubts and warnings in a box.
    void OnLoadNotes(wxCommandEvent& event);
    // File > Export: the update written to a file, for another program to send.
    void OnExport(wxCommandEvent& event);
    // The window manager's close.
    void OnClose(wxCloseEvent& event);
    void OnDpiChanged(wxDPIChangedEvent& event);

    // What the controller reports.
    void ShowStep(const TransferStep& step, bool starting) override;
    void ShowEnd(const TransferEnd& end) override;
    void ShowListed(const PortListing& listing) override;
    void ShowListingSlow() override;

    // The lines that parts drawing on the menus too are made with.
    struct Lines
    {
        wxStaticText* device = nullptr;
        wxStaticText* file = nullptr;
        wxStaticText* file_note = nullptr;
        wxStaticText* settings = nullptr;
        wxStaticText* wire_note = nullptr;
    };
    // What the status line's two fields show at once.
    struct StatusTexts
    {
        wxString status;
        wxString time; // empty: the time field at its narrowest
    };
    // The Update button's labels: idle and during a transfer.
    static std::vector<wxString> UpdateButtonLabels();
    // The status line's texts around a transfer, each at its longest, in the user's language.
    std::vector<StatusTexts> TransferStatusTexts() const;
    // Grows the window from its size at 100 % to the longest texts of its lines, its button
    // and its status line, in the display's scale and the user's language and text size, and
    // fixes it there.
    void FitToLongestTexts(const Lines& lines);
    // Makes the controls, the status bar, and the parts that draw on them alone.
    Lines BuildMainWindow();
    // Makes the menus; returns the Device menu.
    wxMenu* BuildMenus();
    void LoadDefaultFirmware();
    // The same as LoadFirmwareFile with the path in the file system's own bytes.
    void LoadFirmwareBytes(const std::string& path);
    // The folder of path, where the next File > Open starts, if it is there.
    void RememberFolder(const std::string& path);
    void SetStatus(const wxString& text);
    // A transfer's outcome in the status line: the ports' coming and going leave it there.
    void SetOutcome(const wxString& text);
    // Listens for the ports of the output's service coming and going, from the first listing
    // on; after `listed`, a watch that lost its service is made anew once a listing meets one.
    void WatchPortsChange(const PortListing& listed);
    // Queued by the port watch, on the window's thread.
    void PortsMayHaveChanged();
    // Rescans after the ports were heard to change, once nothing keeps the menu as it is.
    void ApplyPortsChange();
    void DisableControls();
    void EnableControls();
    // The core's verdict on how the transfer ended at `ending`; caption heads a failure's box.
    void ShowVerdict(const DeliveryVerdict& verdict, const TransferStep& ending, const char* caption);
    void EndProgram();
    // The native window is gone from outside: the program cannot go on. Called on the
    // window's thread, from the window system's signal.
    void FrameGone();

    wxButton* update_button = nullptr;
    wxButton* exit_button = nullptr;
    wxGauge* progress_gauge = nullptr;
    wxMenu* file_menu = nullptr;
    wxMenu* timing_menu = nullptr;

    // Made with the window; its texts are measured again when the display's scale changes.
    Lines lines_;
    LoadedImage loaded_;
    TransferController controller_;
    QuitGuard quit_;
    // Made with the controls and the menus they draw on.
    std::unique_ptr<::DeviceMenu> devices_;
    std::unique_ptr<LoadedFileLine> file_line_;
    std::unique_ptr<SettingsLine> settings_line_;
    std::unique_ptr<TimeField> time_;

    wxWeakRef<InterfaceCheckDialog> check_dialog_;
    // Set once the native window is gone: nothing is shown any more.
    bool gone_ = false;
    // Update Firmware was pressed before the ports were listed: it goes on once they are.
    bool update_waiting_ = false;
    // The status line as it was before the wait; the update speaks for itself after it.
    wxString status_before_wait_;
    // Hears the ports come and go; its thread only queues PortsMayHaveChanged to the window.
    std::unique_ptr<PortWatch> port_watch_;
    // Armed by the first notice: the notices within it are taken by one rescan (a client
    // registers its ports one by one).
    wxTimer ports_timer_;
    static constexpr int kPortsSettleMs = 200;
    // The ports were heard to change and the menu does not show it yet.
    bool ports_changed_ = false;
    bool device_menu_open_ = false;
    // The status line shows a transfer's outcome.
    bool outcome_shown_ = false;
    // Where File > Open starts: the folder of the file loaded or tried last in this run;
    // empty, the toolkit's default, before any.
    wxString open_folder_;

    wxDECLARE_EVENT_TABLE();
};

// The shipped firmware file start-up looks for first (ShippedFirmwareFile), for the toolkit.
wxString DefaultFirmwarePath();
