#pragma once

#include <string>
#include <vector>

#include <wx/wx.h>

class Firmware;

// The application: its one window, the transfer settings and the transfer in progress.
class TarvinLoader : public wxApp
{
public:
    bool OnInit() override;
    // Frees what OnInit made for the life of the application.
    int OnExit() override;
    // Drops user input while `discarding_input` is set (see the completion step).
    int FilterEvent(wxEvent& event) override;

    wxStaticText* device_label;
    wxStaticText* settings_label;
    wxButton* update_button;
    wxButton* exit_button;
    wxGauge* progress_gauge;
    Firmware* firmware;
    int device_index;
    wxFrame* main_frame;
    wxMenu* device_menu;
    wxMenu* timing_menu;
    wxTimer* timer;
    int transfer_state;
    bool updating;
    int sequence;

    // Port names (UTF-8) in the order the MIDI library listed them at start-up;
    // device_index names one of them.
    std::vector<std::string> device_names;
    wxMenu* file_menu;
    bool discarding_input;
    // Under settings_label, shown only while the settings outrun a 5-pin MIDI cable.
    wxStaticText* wire_note;

    // Handlers.
    void OnOpen(wxCommandEvent& event);
    void OnUpdateFirmware(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnDevice(wxCommandEvent& event);
    void OnPacket(wxCommandEvent& event);
    void OnTiming(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnRescanPorts(wxCommandEvent& event);
    // The window manager's close; bound on main_frame, which handles it before the application could.
    void OnClose(wxCloseEvent& event);
    // main_frame going away, by Exit or from outside (bound on main_frame).
    void OnFrameDestroyed(wxWindowDestroyEvent& event);

    // Loads files dropped on the window as File > Open loads one; false when refused.
    bool OpenDroppedFiles(const wxArrayString& files);

    // Loads path into the image and reports the outcome in the status line.
    void LoadFirmwareFile(const wxString& path);

    // Packets.
    void packet_init();
    void packet_add(unsigned char b);
    void packet_add_data(unsigned char b);
    void packet_send();          // throws RtMidiError when the message cannot be delivered
    void send_firmware_header(); // throws RtMidiError (packet_send)
    void send_firmware_data(int len, unsigned char* data); // throws RtMidiError (packet_send)
    void send_firmware_trailer();                          // throws RtMidiError (packet_send)

    // Transfer.
    void ProcessFirmwareEvent(int event); // throws RtMidiError from a start that cannot send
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
    // The file named on the command line, or empty.
    wxString FileArgument() const;
    void SetStatus(const wxString& text);
    // Status field 1: how long an update of the loaded image takes at the chosen settings.
    void ShowEstimate();
    void ShowWireNote();
    // Asks before a quit would cut a transfer short; true when the program may end.
    bool MayQuit();
    // Ends a running transfer for good: no trailer, port closed, no further tick.
    void AbandonTransfer();
    void EndProgram();
    // The window is gone, by Exit or from outside: the program cannot go on.
    void FrameGone();
    // After a MIDI failure: port closed, timer stopped, "Download aborted.", idle form.
    void ReturnToIdle();
    void CloseQuietly();
    void DiscardInputOfPause();

    wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(TarvinLoader);

// The firmware file loaded at start-up: beside the executable's folder, ".." kept as it is.
wxString DefaultFirmwarePath();
