#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/wx.h>

#include "app/TarvinFrame.h"
#include "app/TarvinLoader.h"
#include "tests/support/files.h"
#include "tests/support/jack_server.h"
#include "tests/support/midi_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/updater_window_page.h"

class BoxRecorder;

// A message box the application showed (and the recorder answered at once).
struct ShownBox
{
    wxString caption;
    wxString message;
    long style;
    // The labels of a box that asks (wxYES_NO), as the user reads them.
    wxString yes_label;
    wxString no_label;
};

// What a file dialog was created with, as the recorder found it.
struct ShownFileDialog
{
    wxString message;
    wxString directory;
    wxString filename;
    wxString wildcard;
    long style = 0;
    wxWindow* parent = nullptr;
};

// One change to the MIDI ports, and what the window shows once it has taken it.
struct PortStep
{
    const char* what;
    std::function<void()> change;
    std::vector<std::string> labels;
    int checked; // the checked port item's id, 0 for none
    const char* label;
    const char* status;
};

// The real application object and window, under this program's own X server, with a
// private JACK server and whatever MIDI ports the test puts there before start-up.
class UpdaterTest : public ::testing::Test
{
protected:
    UpdaterTest();
    ~UpdaterTest() override;
    void TearDown() override;

    // A port in this process that records what it receives; call before StartApp.
    MidiCapture& AddPort(const std::string& name);
    // Builds the application as the toolkit would, with these command-line arguments
    // after the program's name, and runs its OnInit.
    void StartApp(const std::vector<std::string>& args = {});
    // The same, for a start-up that may refuse: OnInit's result.
    bool TryStartApp(const std::vector<std::string>& args);
    // Whether StartApp returns only once the window has listed the ports.
    bool wait_for_ports = true;
    TarvinLoader& App() { return *app_; }
    // The application's window, as start-up made it; the test fails without one.
    TarvinFrame& Frame();
    // The window's controls and menus, as the user finds them.
    UpdaterWindowPage Page() { return UpdaterWindowPage(Frame()); }
    // The window's output and transfer.
    TransferController& Controller() { return Frame().Controller(); }
    // The window's image and what its load said.
    LoadedImage& Loaded() { return Frame().Loaded(); }
    bool HasFrame() const { return frame_; }
    // The completion pause: the window's from now on, and that of a start-up to come.
    void SetPause(int seconds);

    // Runs the event loop until done() holds; false on timeout.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Runs the event loop for a while.
    void RunFor(std::chrono::milliseconds time);
    // Runs the application's own main loop, as the program does, until the application ends
    // it; false when it still ran after the timeout (it is then ended here).
    bool RunMainLoopToItsEnd(std::chrono::milliseconds timeout);

    wxString Status();
    // The labels of the Device menu's port items, in order.
    std::vector<std::string> PortLabels();
    // The checked port item's id, or 0.
    int CheckedPort();
    // Whether the Device menu, the choice, the device line and the status are the step's.
    bool ShowsPorts(const PortStep& step);
    // Expects each of them to be the step's, one by one.
    void ExpectPorts(const PortStep& step);
    // Sends a menu command or a button press as the toolkit would deliver it.
    void Menu(int id);
    void Press(wxButton* button);
    void PressUpdate() { Press(Page().UpdateButton()); }
    // One timer tick, after a pause long enough for JACK to deliver the last message.
    void Tick();
    // Chooses a menu item as a click on it would: the toolkit itself moves a radio mark,
    // ignores a disabled item and sends the command.
    void Choose(int id);

    // Writes the firmware file that start-up looks for beside the executable's folder.
    // Other tests' start-ups wait while it is there; it is removed when the test ends.
    void PlaceDefaultFirmware(const std::string& text);
    // The same with a FIFO in the file's place, which nothing writes to.
    void PlaceDefaultFirmwareFifo();
    // The user's own data folder (XDG_DATA_HOME), one of this test's own beside `dir` (the
    // toolkit keeps its list of recent files there); and where start-up looks for the user's
    // own firmware file in it.
    std::string UserDataFolder() const { return data_dir_.Path(); }
    std::string UsersFirmwareFile() const { return UserDataFolder() + "/tarvin-updater/Firmware/Tarvin.hex"; }

    // A HEX file in this test's folder holding bytes from address on.
    std::string HexFile(const std::string& name, int address, const std::vector<unsigned char>& bytes);
    // Loads a file as File > Open would after the dialog.
    void Load(const std::string& path);

    // The completion pause as shipped; the fixture shortens it to 0.
    static const int shipped_pause_seconds;

    std::vector<ShownBox> boxes;
    // "The MIDI service fell behind" boxes, kept apart: a loaded machine makes the test's
    // server fall behind now and then, which the window rightly reports; the test fails only
    // where the server reported no xrun.
    std::vector<ShownBox> fell_behind_boxes;
    // How the user answers the next boxes, in turn (wxID_YES, wxID_NO, ...); wxID_OK once none
    // is left. wxID_NONE leaves a box up, as a user who does not answer.
    std::deque<int> box_answers;
    int file_dialog_answer = wxID_CANCEL;
    int file_dialogs = 0;
    // With wxID_OK: the file the user picks in the dialog (empty: none).
    std::string file_dialog_path;
    ShownFileDialog last_file_dialog;

    JackServer jack;
    TempDir dir;

private:
    TempDir data_dir_;
    // Never the user's own: a file there would change every start-up.
    ScopedEnv data_home_{"XDG_DATA_HOME", UserDataFolder()};

protected:
    std::vector<std::unique_ptr<MidiCapture>> ports;

private:
    TarvinLoader* app_ = nullptr;
    wxWeakRef<TarvinFrame> frame_;
    int pause_seconds_ = 0; // most tests do not need to wait out the completion pause
    std::unique_ptr<BoxRecorder> recorder_;
    int default_firmware_lock_ = -1; // held exclusively while this test's default file exists
    void LockDefaultFirmware();
};

// Ids of the X windows whose name matches, as another program on the display sees them.
std::vector<std::string> XWindowsNamed(const std::string& pattern);

// The folder of the running test program. Throws std::filesystem::filesystem_error without /proc.
std::string ExecutableFolder();
// Where start-up looks for the default firmware file. Throws as ExecutableFolder does.
std::string DefaultFirmwareFile();

// Wire bytes of messages, for comparing with what a port received.
using Bytes = std::vector<unsigned char>;
std::vector<Bytes> Received(MidiCapture& port);

// The pacing timer is armed to the engine's deadline, one interval after the hand-over
// ended: the whole milliseconds left by the time it is armed, so at most the interval.
inline ::testing::AssertionResult ArmedFor(int armed_ms, int interval_ms)
{
    if (armed_ms <= interval_ms && armed_ms > interval_ms - 50)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "armed for " << armed_ms << " ms, not for an interval of " << interval_ms << " ms";
}
