#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <wx/wx.h>

#include "transfer/transfer.h"

struct Firmware;
struct LoadResult;
class MidiOutput;

// The window's one MIDI output; null when no back end could be made at start-up.
extern MidiOutput* midi;

// The application: its one window, the transfer settings and the transfer in progress.
class TarvinLoader : public wxApp
{
public:
    bool OnInit() override;
    // Frees what OnInit made for the life of the application.
    int OnExit() override;

    // The transfer itself; the window drives it with `timer` and shows what it reports.
    TransferEngine engine;

    wxStaticText* device_label;
    wxStaticText* settings_label;
    wxButton* update_button;
    wxButton* exit_button;
    wxGauge* progress_gauge;
    // The image loaded last; empty when the last load was refused or none was made.
    Firmware* firmware;
    // Why the last load was refused (LOAD_*; LOAD_OK when it loaded): Update Firmware says it again.
    int load_error = 0;
    int device_index;
    wxFrame* main_frame;
    wxMenu* device_menu;
    wxMenu* timing_menu;
    wxTimer* timer;
    // The engine's, read-only here.
    const int& transfer_state = engine.state();
    const bool& updating = engine.updating();
    const int& sequence = engine.packets.sequence;

    // Port names (UTF-8) in the order the MIDI library listed them at start-up;
    // device_index names one of them.
    std::vector<std::string> device_names;
    wxMenu* file_menu;
    // Runs out the completion pause; the window keeps its busy form meanwhile.
    wxTimer* pause_timer;
    // Under settings_label, shown only while the settings outrun a 5-pin MIDI cable.
    wxStaticText* wire_note;

    // From the start of a transfer until the window shows its outcome, the completion
    // pause included.
    bool Busy() const;

    // Handlers.
    void OnOpen(wxCommandEvent& event);
    void OnUpdateFirmware(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnDevice(wxCommandEvent& event);
    void OnPacket(wxCommandEvent& event);
    void OnTiming(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnCompletionPause(wxTimerEvent& event);
    void OnRescanPorts(wxCommandEvent& event);
    // The window manager's close; bound on main_frame, which handles it before the application could.
    void OnClose(wxCloseEvent& event);
    // main_frame going away, by Exit or from outside (bound on main_frame).
    void OnFrameDestroyed(wxWindowDestroyEvent& event);

    // Loads files dropped on the window as File > Open loads one; false when refused.
    bool OpenDroppedFiles(const wxArrayString& files);

    // Loads path into the image and reports the outcome in the status line.
    void LoadFirmwareFile(const wxString& path);
    // The same with the path in the file system's own bytes.
    void LoadFirmwareBytes(const std::string& path);

    // Packets.
    void packet_init();
    void packet_add(unsigned char b);
    void packet_add_data(unsigned char b);
    void packet_send();          // throws TransferError when the message cannot be delivered
    void send_firmware_header(); // throws TransferError (packet_send)
    void send_firmware_data(int len, unsigned char* data); // throws TransferError (packet_send)
    void send_firmware_trailer();                          // throws TransferError (packet_send)

    // Transfer.
    void ProcessFirmwareEvent(int event);
    void DisableControls();
    void EnableControls();

private:
    void BuildMainWindow();
    void BuildMenus();
    void ListDevices();
    // Puts the ports at the top of the Device menu (at most 99) and into device_names.
    void InsertDevices(const std::vector<std::string>& names);
    void InsertNoDevicesItem();
    void RemoveDevices();
    void LoadDefaultFirmware();
    // Prints the load's console lines and keeps its image, or no image and why; true when loaded.
    bool KeepLoad(LoadResult load);
    // The arguments the toolkit left after the program's name.
    std::vector<wxString> ToolkitArguments() const;
    void RefuseCommandLine(const std::string& error);
    void SetStatus(const wxString& text);
    // What a step of the engine means for the window; caption heads a failure's box.
    void ShowStep(const TransferStep& step, const char* caption);
    void EndCompletionPause();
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
    // Ends a running transfer for good: no trailer, port closed, no further tick.
    void AbandonTransfer();
    void EndProgram();
    // The window is gone, by Exit or from outside: the program cannot go on.
    void FrameGone();

    wxString completion_text;
    // The running transfer's header left then.
    std::chrono::steady_clock::time_point transfer_started;
    // Messages of the whole transfer as last reported while it ran, for a verdict that
    // the completion pause's end overturns.
    int transfer_messages = 0;
    int time_field_width = 0;
    wxDialog* quit_question = nullptr; // while MayQuit asks

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(TarvinLoader);

// The firmware file loaded at start-up: beside the executable's folder, ".." kept as it is.
wxString DefaultFirmwarePath();
