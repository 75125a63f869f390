#include "tests/app/updater_fixture.h"

#include <cstdio>
#include <fstream>

#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "transfer/transfer.h"

// Answers every modal dialog at once, as a user would, and keeps what the boxes said.
class BoxRecorder : public wxModalDialogHook
{
public:
    BoxRecorder(std::vector<ShownBox>& boxes, int& file_dialogs, const int& file_answer)
        : boxes_(boxes), file_dialogs_(file_dialogs), file_answer_(file_answer)
    {
        Register();
    }
    ~BoxRecorder() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            boxes_.push_back({box->GetTitle(), box->GetMessage(), box->GetMessageDialogStyle()});
            return wxID_OK;
        }
        if (dynamic_cast<wxFileDialog*>(dialog)) {
            ++file_dialogs_;
            return file_answer_;
        }
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

private:
    std::vector<ShownBox>& boxes_;
    int& file_dialogs_;
    const int& file_answer_;
};

const int UpdaterTest::shipped_pause_seconds = completion_pause_seconds;

UpdaterTest::UpdaterTest()
{
    // Most tests do not need to wait out the completion pause.
    completion_pause_seconds = 0;
    EXPECT_TRUE(jack.Start({"-r", "48000", "-p", "512"}));
}

UpdaterTest::~UpdaterTest() = default;

void UpdaterTest::TearDown()
{
    if (!app_)
        return;
    app_->timer->Stop();
    if (app_->main_frame)
        app_->main_frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->OnExit();
    wxEntryCleanup();
    app_ = nullptr;
}

MidiCapture& UpdaterTest::AddPort(const std::string& name)
{
    ports.push_back(std::make_unique<MidiCapture>(name));
    return *ports.back();
}

void UpdaterTest::StartApp()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
    app_ = dynamic_cast<TarvinLoader*>(wxTheApp);
    ASSERT_NE(app_, nullptr);
    recorder_ = std::make_unique<BoxRecorder>(boxes, file_dialogs, file_dialog_answer);
    ASSERT_TRUE(app_->CallOnInit());
}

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
    RunUntil([&] { return std::chrono::steady_clock::now() >= until; }, time + std::chrono::seconds(1));
}

wxString UpdaterTest::Status()
{
    return app_->main_frame->GetStatusBar()->GetStatusText(0);
}

void UpdaterTest::Menu(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(app_->main_frame);
    app_->main_frame->ProcessWindowEvent(event);
}

void UpdaterTest::Press(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

std::string UpdaterTest::HexFile(const std::string& name, int address,
                                 const std::vector<unsigned char>& bytes)
{
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const size_t n = std::min<size_t>(16, bytes.size() - at);
        const int a = address + int(at);
        unsigned sum = unsigned(n) + (a >> 8) + (a & 0xFF);
        char line[64];
        snprintf(line, sizeof line, ":%02X%04X00", unsigned(n), unsigned(a));
        text += line;
        for (size_t i = 0; i < n; ++i) {
            snprintf(line, sizeof line, "%02X", bytes[at + i]);
            text += line;
            sum += bytes[at + i];
        }
        snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    }
    text += ":00000001FF\n";
    const std::string path = dir.File(name);
    std::ofstream(path) << text;
    return path;
}

void UpdaterTest::Load(const std::string& path)
{
    app_->LoadFirmwareFile(wxString::FromUTF8(path));
}

std::vector<Bytes> Received(MidiCapture& port)
{
    std::vector<Bytes> out;
    for (auto& m : port.Take())
        out.push_back(m.bytes);
    return out;
}
