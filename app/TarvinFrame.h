#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/wx.h>

#include "firmware/Firmware.h"
#include "transfer/bounded_work.h"
#include "transfer/transfer.h"

struct LoadResult;
class MidiOutput;

// How the window starts: the command line's file, and what the application hands over.
struct FrameStart
{
    // The file system's own bytes; empty: the default firmware file.
    std::string file;
    bool file_named = false;
    int completion_pause_seconds = shipped_completion_pause_seconds;
};

// The updater's one window: its controls and menus, the transfer it drives with its timers,
// the settings it sends with and the MIDI output it sends to.
class TarvinFrame : public wxFrame
{
public:
    explicit TarvinFrame(const FrameStart& start);
    ~TarvinFrame() override;

    // The transfer itself; the window drives it with `timer` and shows what it reports.
    // Its settings are the window's: the Timing menu sets them.
    TransferEngine engine;
    // The window's MIDI output; null until the ports are listed, and when no back end could
    // be made.
    std::unique_ptr<MidiOutput> midi;
    // The image loaded last; empty when the last load was refused or none was made.
    std::unique_ptr<Firmware> firmware;
    // Why the last load was refused (LOAD_*; LoadError::LOAD_OK when it loaded): Update Firmware says it again.
    LoadError load_error = LoadError::LOAD_OK;
    // The chosen port's place in device_names; -1 while none is chosen.
    int device_index = -1;
    // The engine's, read-only here.
    const TransferState& transfer_state = engine.state();
    const bool& updating = engine.updating();
    const int& sequence = engine.packets.sequence;

    // Port names as the MIDI library listed them, in its order: bytes of other programs, most
    // often UTF-8. Empty until the ports are listed.
    std::vector<std::string> device_names;
    wxTimer* timer = nullptr;
    // Runs out the completion pause; the window keeps its busy form meanwhile.
    wxTimer* pause_timer = nullptr;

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
    // File > Load Warnings: the loaded file's doubts and warnings in a box.
    void OnLoadNotes(wxCommandEvent& event);
    // The window manager's close.
    void OnClose(wxCloseEvent& event);

    // Loads files dropped on the window as File > Open loads one; false when refused.
    bool OpenDroppedFiles(const wxArrayString& files);
    // Loads a file the system hands over by name (Finder's "Open With") as one named on the
    // command line: the image before it goes even when this one cannot be opened. Refused
    // as a drop is.
    bool OpenNamedFiles(const wxArrayString& files);

    // Loads path into the image and reports the outcome in the status line and the
    // loaded-file line.
    void LoadFirmwareFile(const wxString& path);
    // The same with the path in the file system's own bytes.
    void LoadFirmwareBytes(const std::string& path);

    // Transfer.
    void ProcessFirmwareEvent(FirmwareEvent event);
    void DisableControls();
    void EnableControls();

    // The controls and menus, for whoever drives the window as a user would.
    wxStaticText* DeviceLabel() const { return device_label; }
    wxStaticText* SettingsLabel() const { return settings_label; }
    wxStaticText* WireNote() const { return wire_note; }
    // What is loaded (or that nothing is, and why); the full path is its tooltip.
    wxStaticText* FileLine() const { return file_line; }
    // Under FileLine, shown while the loaded file has doubts or warnings: the first, and
    // the whole list as its tooltip and its accessible name.
    wxStaticText* FileNote() const { return file_note; }
    // The loaded file's doubts and then its warnings, as the core says them.
    const std::vector<std::string>& LoadNotes() const { return load_notes_; }
    wxButton* UpdateButton() const { return update_button; }
    wxButton* ExitButton() const { return exit_button; }
    wxGauge* ProgressGauge() const { return progress_gauge; }
    wxMenu* FileMenu() const { return file_menu; }
    wxMenu* DeviceMenu() const { return device_menu; }
    wxMenu* TimingMenu() const { return timing_menu; }
    // The native window is gone from outside; the frame object lives on until deleted.
    bool Gone() const { return gone_; }
    // The MIDI service has answered and the Device menu holds what it listed (or the
    // failure was shown); until then an update waits for it.
    bool PortsListed() const { return ports_listed_; }

    // The main loop has ended with the window still there: a running transfer goes no
    // further and the output goes now, not with the window.
    void ReleaseOutput();

private:
    void BuildMainWindow();
    void BuildMenus();
    // Making the MIDI output costs the service's time (on JACK, most of a start-up): it is
    // made and its ports listed on a thread of their own while the window shows.
    void ListDevices();
    void ListedDevices();
    // The service has not answered the listing in its time: the window says so and an update
    // that waited for it waits no more. A late answer is still taken.
    void OnListingSlow(wxTimerEvent& event);
    // Gives a listing under way a moment to end, then lets it go; what it made and nobody
    // took goes with it.
    void StopListing();
    // Chooses the port at index (none when out of range) and shows it; by_hand: the user picked
    // it, and a rescan follows it by its name. A port the window chose, it chooses again.
    void ChooseDevice(int index, bool by_hand);
    // Puts the ports at the top of the Device menu (at most 99) and into device_names.
    void InsertDevices(const std::vector<std::string>& names);
    void InsertNoDevicesItem();
    void RemoveDevices();
    void LoadDefaultFirmware();
    // Prints the load's console lines and keeps its image, or no image and why, and shows
    // which in the loaded-file line; true when loaded. path: the file system's own bytes.
    bool KeepLoad(const std::string& path, LoadResult load);
    void ShowLoaded(const std::string& path, const LoadResult& load);
    // Asks whether to send an image whose file has doubts; true to send. No is the default.
    bool SendDoubtfulImage();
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
    // Of the image loaded now: why its file may be incomplete or malformed, and every text to
    // read before sending it (the doubts first). Empty when nothing is loaded.
    std::vector<std::string> load_doubts_;
    std::vector<std::string> load_notes_;

    // Set once the native window is gone: nothing is shown any more.
    bool gone_ = false;
    wxString completion_text;
    // The running transfer's header left then.
    std::chrono::steady_clock::time_point transfer_started;
    // Messages of the whole transfer as last reported while it ran, for a verdict that
    // the completion pause's end overturns.
    int transfer_messages = 0;
    int time_field_width = 0;
    wxDialog* quit_question = nullptr; // while MayQuit asks

    // What the listing found.
    struct Listing
    {
        std::unique_ptr<MidiOutput> midi;
        std::vector<std::string> names;
        std::string failure;
    };
    // The listing, from ListDevices until the window takes what it found or lets it go: a
    // stopped JACK server keeps it waiting in its client's open for good.
    std::unique_ptr<BoundedWork<Listing>> lister_;
    wxTimer* listing_timer_ = nullptr;
    // Lists the ports through `output`, made first when there is none; the output comes back
    // in what it found. Runs on a listing's thread and touches nothing of the window's.
    static Listing ListPortsThrough(std::unique_ptr<MidiOutput> output);
    bool ports_listed_ = false;
    // The user picked the chosen port in the Device menu.
    bool device_by_hand_ = false;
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
