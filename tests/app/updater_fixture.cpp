/*
 * Runs the real application object inside a test, against a JACK server the fixture starts, and
 * lets the test act as its user. TryStartApp goes through the toolkit's start-up by hand instead
 * of entering the main loop; afterwards RunUntil turns the event loop and Tick takes a transfer
 * one step on. Input goes in through Menu, Choose and Press, while a modal hook answers the
 * dialogs and records them for the test to check. TearDown takes the application down again, and a
 * lock file shared by the test processes guards the default firmware file.
 */
#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "tests/support/fifo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "app/command_line.h"
#include "tests/support/hex_text.h"
#include "transfer/transfer.h"

// Answers every modal dialog at once, as a user would, and keeps what the boxes said.
class BoxRecorder : public wxModalDialogHook
{
public:
    BoxRecorder(std::vector<ShownBox>& boxes, std::vector<ShownBox>& fell_behind_boxes,
                std::deque<int>& box_answers, int& file_dialogs, const int& file_answer,
                const std::string& file_path, ShownFileDialog& last_file_dialog)
        : boxes_(boxes), fell_behind_boxes_(fell_behind_boxes), box_answers_(box_answers),
          file_dialogs_(file_dialogs), file_answer_(file_answer), file_path_(file_path),
          last_file_dialog_(last_file_dialog)
    {
        // From here until Unregister in the destructor, the toolkit calls Enter before it shows a
        // modal dialog.
        Register();
    }
    ~BoxRecorder() override { Unregister(); }

    // wxID_NONE lets the dialog show as usual; any other value becomes the result of ShowModal
    // without the dialog appearing.
    int Enter(wxDialog* dialog) override
    {
        // The platform's boxes, or the toolkit's own (a question the window may close itself);
        // their common base has no type information of its own to cast to.
        wxMessageDialogBase* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box)
            box = dynamic_cast<wxGenericMessageDialog*>(dialog);
        // Let through once, it is seen again on its way in by the toolkit's own dialog.
        if (dialog == shown_)
            return wxID_NONE;
        if (box) {
            (box->GetTitle() == "The MIDI service fell behind" ? fell_behind_boxes_ : boxes_)
                .push_back({box->GetTitle(), box->GetMessage(), box->GetMessageDialogStyle(),
                            box->GetYesLabel(), box->GetNoLabel()});
            // With no answer queued a box gets OK, so a test queues answers only where the choice
            // matters. Queued ones are used up in order, one for each box.
            if (box_answers_.empty())
                return wxID_OK;
            const int answer = box_answers_.front();
            box_answers_.pop_front();
            if (answer == wxID_NONE)
                shown_ = dialog; // the box shows, and runs until something ends it
            return answer;
        }
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) {
            ++file_dialogs_;
            last_file_dialog_ = {files->GetMessage(),  files->GetDirectory(),       files->GetFilename(),
                                 files->GetWildcard(), files->GetWindowStyleFlag(), files->GetParent()};
            // The path is picked only for an OK answer. The answer is returned even if the chooser
            // did not take the path in time.
            if (file_answer_ == wxID_OK && !file_path_.empty())
                Pick(*files);
            return file_answer_;
        }
        // Other kinds of dialog are accepted without being recorded.
        return wxID_OK;
    }
    void Exit(wxDialog* dialog) override
    {
        // Forgotten once closed: a later dialog allocated at the same address would otherwise pass
        // through Enter unrecorded.
        if (dialog == shown_)
            shown_ = nullptr;
    }

private:
    // The chooser takes a file only once it has read the file's folder, which needs the
    // event loop to run.
    void Pick(wxFileDialog& files)
    {
        files.SetPath(wxString::FromUTF8(file_path_));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // GetPath stays empty until the chooser has taken the file. The limit of 5 seconds keeps a
        // path it never accepts from hanging the test.
        while (files.GetPath().empty() && std::chrono::steady_clock::now() < until) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    }

    // These refer to the fixture's own variables, so an answer or path the test sets after
    // start-up counts from the next dialog on. They must outlive the recorder.
    std::vector<ShownBox>& boxes_;
    std::vector<ShownBox>& fell_behind_boxes_;
    std::deque<int>& box_answers_;
    int& file_dialogs_;
    const int& file_answer_;
    const std::string& file_path_;
    ShownFileDialog& last_file_dialog_;
    // The dialog that was let through to the screen, or null. It keeps that dialog from being
    // recorded twice or using up a second answer.
    wxDialog* shown_ = nullptr;
};

std::string ExecutableFolder()
{
    // Following the link gives the program's real location, whatever the working directory is.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

std::string DefaultFirmwareFile()
{
    return ExecutableFolder() + "/../Firmware/Tarvin.hex";
}

namespace {

// Start-ups share it; the one test that writes the default firmware file holds it alone.
int OpenDefaultFirmwareLock()
{
    // The lock has a file of its own because the firmware file comes and goes, and a lock on a
    // deleted file would not keep out a process that opens a new one.
    const std::string path = ExecutableFolder() + "/../default-firmware.lock";
    // O_CLOEXEC matters here: a flock lasts until every copy of its descriptor is closed, so a
    // child program that inherited one would go on holding the lock.
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

} // namespace

const int UpdaterTest::shipped_pause_seconds = shipped_completion_pause_seconds;

UpdaterTest::UpdaterTest()
{
    // A long period: a loaded machine makes the dummy driver miss short ones, losing messages.
    EXPECT_TRUE(jack.Start({"-r", "48000", "-p", "1024"}));
}

// Only a test that took the exclusive lock has files to remove. They go before the descriptor is
// closed, since closing it lets other tests start and read that folder.
UpdaterTest::~UpdaterTest()
{
    if (default_firmware_lock_ < 0)
        return;
    std::error_code ignored;
    const std::filesystem::path file = DefaultFirmwareFile();
    std::filesystem::remove(file, ignored);
    std::filesystem::remove(file.parent_path(), ignored); // only when empty
    close(default_firmware_lock_);
}

void UpdaterTest::TearDown()
{
    // A warning about falling behind is accepted only if the server's log shows an xrun too.
    if (!fell_behind_boxes.empty())
        EXPECT_NE(jack.Log().find("XRun"), std::string::npos)
            << "the window reported xruns the server did not";
    // A lost message or a refused client is often explained only in the server's log.
    if (HasFailure())
        std::cout << "JACK server " << jack.Name() << " said:\n" << jack.Log() << std::endl;
    if (!app_)
        return;
    if (frame_) {
        // The transfer is given up before the window that owns its controller is destroyed.
        frame_->Controller().AbandonTransfer();
        if (!frame_->Gone())
            frame_->Destroy();
    }
    // Destroy only schedules a top-level window for deletion, so pending work is finished while
    // the application object still exists.
    wxTheApp->ProcessPendingEvents();
    // wxEntry would call OnExit itself; with the start-up done by hand, so is this. wxEntryCleanup
    // then deletes the application object, which is why app_ is cleared.
    wxTheApp->OnExit();
    wxEntryCleanup();
    app_ = nullptr;
}

MidiCapture& UpdaterTest::AddPort(const std::string& name)
{
    // Each capture is allocated separately, so references returned earlier stay valid when the
    // vector grows.
    ports.push_back(std::make_unique<MidiCapture>(name));
    return *ports.back();
}

void UpdaterTest::StartApp(const std::vector<std::string>& args)
{
    // A failed assertion leaves only this function, not the calling test. Tests that expect
    // start-up to fail use TryStartApp.
    ASSERT_TRUE(TryStartApp(args));
}

bool UpdaterTest::TryStartApp(const std::vector<std::string>& args)
{
    // The toolkit keeps argv for the life of the application: one per test program run.
    static std::vector<std::string> strings;
    static std::vector<char*> argv;
    static int argc;
    // argv points into these strings, so they must be complete before the pointers are taken. One
    // argument gives argc 2 and three entries, the last being the null that ends argv.
    strings = {"app_tests"};
    strings.insert(strings.end(), args.begin(), args.end());
    argv.clear();
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    argc = int(strings.size());
    // As the program's main does.
    int status = 0;
    if (!KeepProcessArguments(argc, argv.data(), status)) {
        ADD_FAILURE() << "the arguments ended the program before the toolkit started";
        return false;
    }
    EXPECT_TRUE(wxEntryStart(argc, argv.data()));
    app_ = dynamic_cast<TarvinLoader*>(wxTheApp);
    EXPECT_NE(app_, nullptr);
    if (!app_)
        return false;
    // The hook must be in place before CallOnInit, or a box shown during start-up would wait for a
    // user.
    recorder_ = std::make_unique<BoxRecorder>(boxes, fell_behind_boxes, box_answers, file_dialogs,
                                              file_dialog_answer, file_dialog_path, last_file_dialog);
    // Start-up reads the default firmware file: never while another test has put one there.
    int lock = -1;
    // Skipped when this test holds the exclusive lock: a second open of the file counts as another
    // holder, so the shared request would wait for this very process for ever.
    if (default_firmware_lock_ < 0) {
        lock = OpenDefaultFirmwareLock();
        EXPECT_GE(lock, 0);
        EXPECT_EQ(flock(lock, LOCK_SH), 0);
    }
    app_->completion_pause_seconds = pause_seconds_;
    const bool started = app_->CallOnInit();
    frame_ = dynamic_cast<TarvinFrame*>(wxTheApp->GetTopWindow());
    EXPECT_EQ(started, frame_ != nullptr);
    // Closing drops the shared lock, so a test waiting to write the file waits for start-ups only,
    // not for whole tests.
    if (lock >= 0)
        close(lock);
    // The window lists the ports on a thread of its own once it shows.
    if (started && frame_ && wait_for_ports)
        EXPECT_TRUE(RunUntil([&] { return !frame_ || frame_->Controller().PortsListed(); },
                             std::chrono::seconds(20)));
    return started;
}

// Call this before StartApp. It blocks until no other test is starting up, and the lock is then
// held until the destructor.
void UpdaterTest::LockDefaultFirmware()
{
    ASSERT_LT(default_firmware_lock_, 0);
    default_firmware_lock_ = OpenDefaultFirmwareLock();
    ASSERT_GE(default_firmware_lock_, 0);
    ASSERT_EQ(flock(default_firmware_lock_, LOCK_EX), 0);
    std::filesystem::create_directories(std::filesystem::path(DefaultFirmwareFile()).parent_path());
}

void UpdaterTest::PlaceDefaultFirmware(const std::string& text)
{
    // A fatal failure inside LockDefaultFirmware returns only from there; this wrapper also stops
    // here, so nothing is written without the lock.
    ASSERT_NO_FATAL_FAILURE(LockDefaultFirmware());
    const std::filesystem::path file = DefaultFirmwareFile();
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // application can read it.
    std::ofstream(file) << text;
    ASSERT_TRUE(std::filesystem::exists(file));
}

void UpdaterTest::PlaceDefaultFirmwareFifo()
{
    ASSERT_NO_FATAL_FAILURE(LockDefaultFirmware());
    ASSERT_TRUE(MakeFifo(DefaultFirmwareFile()));
}

// The condition is tested before the clock and before any dispatch, so one that already holds
// succeeds even with a zero timeout. Each wait lasts at most 5 ms, which also bounds how late a
// change without an event is noticed.
bool UpdaterTest::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        loop.DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
    }
    return true;
}

void UpdaterTest::RunFor(std::chrono::milliseconds time)
{
    const auto until = std::chrono::steady_clock::now() + time;
    // The extra second lets the condition end the wait, rather than RunUntil's own limit.
    RunUntil([&] { return std::chrono::steady_clock::now() >= until; }, time + std::chrono::seconds(1));
}

bool UpdaterTest::RunMainLoopToItsEnd(std::chrono::milliseconds timeout)
{
    bool ended_by_app = true;
    wxTimer guard;
    // If the application does not leave its main loop in time, the guard ends it and the result is
    // false.
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ended_by_app = false;
        wxTheApp->ExitMainLoop();
    });
    guard.StartOnce(int(timeout.count()));
    app_->MainLoop();
    guard.Stop();
    return ended_by_app;
}

TarvinFrame& UpdaterTest::Frame()
{
    EXPECT_TRUE(frame_) << "the application has no window";
    return *frame_;
}

void UpdaterTest::SetPause(int seconds)
{
    // Kept for TryStartApp, which hands it over before the window exists; a window already open is
    // told directly.
    pause_seconds_ = seconds;
    if (frame_)
        frame_->Controller().SetCompletionPause(seconds);
}

wxString UpdaterTest::Status()
{
    return Frame().GetStatusBar()->GetStatusText(0);
}

std::vector<std::string> UpdaterTest::PortLabels()
{
    std::vector<std::string> labels;
    // The menu can hold other entries, so ports are recognised by their id range.
    for (wxMenuItem* item : Page().DeviceMenu()->GetMenuItems())
        if (item->GetId() >= ID_DEVICE_FIRST && item->GetId() <= ID_DEVICE_LAST)
            labels.push_back(item->GetItemLabel().utf8_string());
    return labels;
}

int UpdaterTest::CheckedPort()
{
    for (wxMenuItem* item : Page().DeviceMenu()->GetMenuItems())
        if (item->IsCheckable() && item->IsChecked())
            return item->GetId();
    return 0;
}

// The same comparison as a plain yes or no, fit for polling in RunUntil; ExpectPorts reports each
// difference instead.
bool UpdaterTest::ShowsPorts(const PortStep& step)
{
    return PortLabels() == step.labels && CheckedPort() == step.checked &&
           Page().DeviceLine()->GetLabel() == step.label && Status() == step.status;
}

void UpdaterTest::ExpectPorts(const PortStep& step)
{
    EXPECT_EQ(PortLabels(), step.labels);
    EXPECT_EQ(CheckedPort(), step.checked);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), step.label);
    // The device index counts from ID_DEVICE_FIRST: a checked id of ID_DEVICE_FIRST + 2 means
    // index 2, and 0, no port checked, means -1.
    EXPECT_EQ(Frame().Devices().Index(), step.checked ? step.checked - ID_DEVICE_FIRST : -1);
    EXPECT_EQ(Status(), step.status);
}

// Sends the command straight to the window, past the menu item: its check mark does not move and a
// disabled item does not stop it. Choose goes through the item itself.
void UpdaterTest::Menu(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&Frame());
    Frame().ProcessWindowEvent(event);
}

void UpdaterTest::Choose(int id)
{
    wxMenuItem* item = Frame().GetMenuBar()->FindItem(id);
    ASSERT_NE(item, nullptr) << "no menu item " << id;
    // What a click on the item emits; the function comes from the toolkit library the
    // window already runs on, whose headers the build does not have.
    using Activate = void (*)(GtkWidget*);
    static const auto activate = reinterpret_cast<Activate>(dlsym(RTLD_DEFAULT, "gtk_menu_item_activate"));
    ASSERT_NE(activate, nullptr);
    activate(item->GetMenuItem());
}

// The handler has run by the time this returns. The event goes out whether or not the button is
// enabled.
void UpdaterTest::Press(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

void UpdaterTest::Tick()
{
    // Longer than a JACK period, so no two messages share one.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Takes the step at once instead of waiting for the armed interval, so a test can look at the
    // state between steps.
    Controller().TickNow();
}

std::string UpdaterTest::HexFile(const std::string& name, int address,
                                 const std::vector<unsigned char>& bytes)
{
    const std::string path = dir.File(name);
    std::ofstream(path) << HexFileText("", bytes, address);
    return path;
}

void UpdaterTest::Load(const std::string& path)
{
    Frame().LoadFirmwareFile(wxString::FromUTF8(path));
}

std::vector<Bytes> Received(MidiCapture& port)
{
    std::vector<Bytes> out;
    // Taking empties the capture, so the next call returns only messages that arrived since.
    for (auto& m : port.Take())
        out.push_back(m.bytes);
    return out;
}

std::vector<std::string> XWindowsNamed(const std::string& pattern)
{
    std::vector<std::string> ids;
    // The pattern is a regular expression placed inside single quotes for the shell, so it must
    // contain none itself.
    FILE* out = popen(("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null").c_str(), "r");
    if (!out)
        return ids;
    char line[64];
    // xdotool prints one window id per line, and the newline fgets keeps is cut off. No match
    // gives an empty list.
    while (fgets(line, sizeof line, out))
        ids.emplace_back(std::string(line).substr(0, std::string(line).find('\n')));
    pclose(out);
    return ids;
}
