#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <wx/wx.h>

#include "app/device_menu.h"
#include "app/transfer_controller.h"
#include "transfer/transfer.h"

struct DeliveryVerdict;
class InterfaceCheckDialog;

// How the window starts: the command line's file, and what the application hands over.
struct FrameStart
{
    // The file system's own bytes; empty: the default firmware file.
    std::string file;
    bool file_named = false;
    int completion_pause_seconds = shipped_completion_pause_seconds;
};

// The updater's one window: its controls and menus, drawn from what its transfer controller
// reports, and the handlers that turn the user's commands into the controller's calls.
class TarvinFrame : public wxFrame, private TransferView
{
public:
    explicit TarvinFrame(const FrameStart& start);
    ~TarvinFrame() override;

    // The image, the output, the transfer and its timers; the window only shows them.
    TransferController& Controller() { return controller_; }
    const TransferController& Controller() const { return controller_; }
    // The Device menu's ports and the one chosen.
    const ::DeviceMenu& Devices() const { return *devices_; }

    // Loads files dropped on the window as File > Open loads one; false when refused.
    bool OpenDroppedFiles(const wxArrayString& files);
    // Loads a file the system hands over by name (Finder's "Open With") as one named on the
    // command line: the image before it goes even when this one cannot be opened. Refused
    // as a drop is.
    bool OpenNamedFiles(const wxArrayString& files);
    // Loads path into the image and reports the outcome in the status line and the
    // loaded-file line, as File > Open does once its dialog has given the path.
    void LoadFirmwareFile(const wxString& path);

    // The controls and menus, for whoever drives the window as a user would.
    wxStaticText* DeviceLabel() const { return device_label; }
    wxStaticText* SettingsLabel() const { return settings_label; }
    wxStaticText* WireNote() const { return wire_note; }
    // What is loaded (or that nothing is, and why); the full path is its tooltip.
    wxStaticText* FileLine() const { return file_line; }
    // Under FileLine, shown while the loaded file has doubts or warnings: the first, and
    // the whole list as its tooltip and its accessible name.
    wxStaticText* FileNote() const { return file_note; }
    wxButton* UpdateButton() const { return update_button; }
    wxButton* ExitButton() const { return exit_button; }
    wxGauge* ProgressGauge() const { return progress_gauge; }
    wxMenu* FileMenu() const { return file_menu; }
    wxMenu* DeviceMenu() const { return device_menu; }
    wxMenu* TimingMenu() const { return timing_menu; }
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
    // Device > Check MIDI Interface: the interface check on the chosen port, in a dialog.
    void OnCheckInterface(wxCommandEvent& event);
    // File > Load Warnings: the loaded file's doubts and warnings in a box.
    void OnLoadNotes(wxCommandEvent& event);
    // File > Export: the update written to a file, for another program to send.
    void OnExport(wxCommandEvent& event);
    // The window manager's close.
    void OnClose(wxCloseEvent& event);

    // What the controller reports.
    void ShowStep(const TransferStep& step, bool starting) override;
    void ShowEnd(const TransferEnd& end) override;
    void ShowListed(const PortListing& listing) override;
    void ShowListingSlow() override;

    void BuildMainWindow();
    void BuildMenus();
    void LoadDefaultFirmware();
    // The same as LoadFirmwareFile with the path in the file system's own bytes.
    void LoadFirmwareBytes(const std::string& path);
    // Shows in the loaded-file line what the load of path (the file system's own bytes) gave.
    void ShowLoaded(const std::string& path, const LoadResult& load);
    // Asks whether to send an image whose file has doubts; true to send. No is the default.
    bool SendDoubtfulImage();
    void SetStatus(const wxString& text);
    void DisableControls();
    void EnableControls();
    // The core's verdict on how the transfer ended at `ending`; caption heads a failure's box.
    void ShowVerdict(const DeliveryVerdict& verdict, const TransferStep& ending, const char* caption);
    // Status field 1: how long an update of the loaded image takes at the chosen settings.
    // Kept while a transfer and its pause run: their progress has the field then.
    void ShowEstimate();
    // Status field 1 during a transfer and after it.
    void ShowProgress(const TransferStep& step);
    void ShowStopped(const TransferStep& step);
    void ShowTook();
    // Sets field 1, widened to fit it (and `widest`); during a transfer it only grows, so
    // the countdown does not move the border each second.
    void SetTimeField(const wxString& text, const wxString& widest = wxString());
    void ShowWireNote();
    // Asks before a quit would cut a transfer short; true when the program may end.
    bool MayQuit();
    // Closes MayQuit's question, unanswered, once the transfer it asks about has ended.
    void CloseQuitQuestion();
    void EndProgram();
    // The native window is gone from outside: the program cannot go on.
    void FrameGone();

    wxStaticText* device_label = nullptr;
    wxStaticText* settings_label = nullptr;
    wxButton* update_button = nullptr;
    wxButton* exit_button = nullptr;
    wxGauge* progress_gauge = nullptr;
    wxMenu* file_menu = nullptr;
    wxMenu* device_menu = nullptr;
    wxMenu* timing_menu = nullptr;
    // Under settings_label, shown only while the settings outrun a 5-pin MIDI cable.
    wxStaticText* wire_note = nullptr;
    wxStaticText* file_line = nullptr;
    wxStaticText* file_note = nullptr;

    TransferController controller_;
    // Made with the menu it draws on.
    std::unique_ptr<::DeviceMenu> devices_;

    wxWeakRef<InterfaceCheckDialog> check_dialog_;
    // Set once the native window is gone: nothing is shown any more.
    bool gone_ = false;
    // The running transfer's header left then.
    std::chrono::steady_clock::time_point transfer_started;
    int time_field_width = 0;
    wxDialog* quit_question = nullptr; // while MayQuit asks
    // Update Firmware was pressed before the ports were listed: it goes on once they are.
    bool update_waiting_ = false;
    // The status line as it was before the wait; the update speaks for itself after it.
    wxString status_before_wait_;

    wxDECLARE_EVENT_TABLE();
};

// The firmware file loaded at start-up (StartUpFirmwareFile), for the toolkit.
wxString DefaultFirmwarePath();

// The widest estimate the status bar's time field makes room for, in the user's language.
wxString LongestEstimate();
