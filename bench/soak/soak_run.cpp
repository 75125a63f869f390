/*
 * Runs the updater's real window inside this process and sends transfer after transfer to an
 * emulated instrument over a private JACK server. Run writes the images, starts the servers, the
 * instrument and the application in that order, then carries out the plan's step for each transfer
 * and reads the process figures after it. No main loop runs: events are handled only while
 * RunUntil turns a loop, so each wait goes through it. Instruments are replaced along the way, and
 * the judged and passed counts carry over from one to the next.
 */
#include "bench/soak/soak_run.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/wx.h>

#include "app/TarvinLoader.h"
#include "app/ids.h"
#include "bench/soak/soak_plan.h"
#include "firmware/Firmware.h"
#include "tests/support/files.h"
#include "tests/support/hex_text.h"
#include "tests/support/instrument_process.h"
#include "tests/support/jack_server.h"
#include "tests/support/updater_window_page.h"
#include "tests/support/xvfb_server.h"
#include "transfer/transfer.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A box means the transfer failed; keep what it said instead of waiting for a click.
class BoxKeeper : public wxModalDialogHook
{
public:
    // The hook is active just as long as this object lives, so StopApp has to destroy it before
    // wxEntryCleanup.
    BoxKeeper() { Register(); }
    ~BoxKeeper() override { Unregister(); }
    // Any answer but wxID_NONE makes wxWidgets skip showing the dialog and hand that answer to the
    // caller of ShowModal. Dialogs that are not message boxes leave only their title.
    int Enter(wxDialog* dialog) override
    {
        wxString text = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            text += ": " + box->GetMessage();
        said.push_back(text.utf8_string());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
    std::vector<std::string> said;
};

// Serves one run. Members are destroyed in reverse order of declaration, so the instrument goes
// before the JACK server, and both before the folder with the images.
class Soak
{
public:
    explicit Soak(int transfers) : transfers_(transfers) {}
    SoakResult Run();

private:
    bool StartServers();
    bool StartApp();
    void StopApp();
    void MakeImages();
    bool RestartInstrument(int transfers);
    void Transfer(int index, const SoakStep& step);
    std::string JudgeTransfer(const SoakStep& step);
    void Command(int id);
    bool RunUntil(const std::function<bool()>& done, Clock::duration timeout);
    void RunFor(Clock::duration time);
    int InstrumentVerdicts(bool passes_only);
    void Progress(int done);

    int transfers_;
    SoakResult result_;
    TempDir dir_;
    std::unique_ptr<XvfbServer> display_;
    JackServer jack_;
    std::unique_ptr<InstrumentProcess> instrument_;
    // The value of judged_ when the present instrument took over; the difference between the two
    // is a position in that instrument's own list of verdicts.
    int judged_by_earlier_instruments_ = 0;
    int passed_by_earlier_instruments_ = 0;
    int judged_ = 0;               // verdicts expected so far, across instruments
    TarvinFrame* frame_ = nullptr; // the application's window
    std::unique_ptr<BoxKeeper> boxes_;
    std::vector<std::string> small_images_;
    std::string largest_image_;
    // Path of the image now in the window, so that the same one is not loaded twice in a row.
    std::string loaded_;
};

} // namespace

SoakResult RunSoak(int transfers)
{
    return Soak(transfers).Run();
}

SoakResult Soak::Run()
{
    const Clock::time_point started = Clock::now();
    result_.transfers = transfers_;
    MakeImages();
    // The first instrument is started here, not in Transfer, which skips the restart for index 0.
    // It judges min(40, transfers): 40 of a run of 200, 15 of a run of 15.
    if (!StartServers() || !RestartInstrument(PlanStep(0, transfers_).instrument_transfers) || !StartApp()) {
        result_.failures.push_back("the soak could not start");
        return result_;
    }
    // The fastest interval throughout.
    Command(ID_INTERVAL_FIRST);
    for (int i = 0; i < transfers_; ++i) {
        Transfer(i, PlanStep(i, transfers_));
        // After the port has closed and the window is idle again.
        RunFor(300ms);
        const ProcessFigures figures = ReadProcessFigures();
        result_.largest_resident_kb = std::max(result_.largest_resident_kb, figures.resident_kb);
        // The baseline comes after one whole transfer, not before it, so that first-time set-up is
        // already in it.
        if (i == 0) {
            result_.after_first = figures;
            result_.census_after_first = TakeJackCensus(jack_.Name());
        }
        result_.after_last = figures;
        if ((i + 1) % 10 == 0 || i + 1 == transfers_)
            Progress(i + 1);
    }
    // The instrument exits by itself after its planned number of transfers; its passes are counted
    // after that, when no more verdicts can come.
    if (instrument_->WaitExit(30s) != 0)
        result_.failures.push_back("the last instrument did not end with every transfer passed");
    result_.passed = passed_by_earlier_instruments_ + InstrumentVerdicts(true);
    // Taken once the instrument has gone, as its client would count as left over, and before
    // StopApp, while what the updater still holds can be seen.
    result_.census_after_last = TakeJackCensus(jack_.Name());
    StopApp();
    result_.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result_;
}

bool Soak::StartServers()
{
    display_ = std::make_unique<XvfbServer>();
    // The test servers' setting: a long period, and a late client waited for, so that a
    // loaded machine does not lose messages the updater sent.
    if (auto started = jack_.Start({"-r", "48000", "-p", "1024"}); !started) {
        std::fprintf(stderr, "%s\n", started.message());
        return false;
    }
    return true;
}

bool Soak::StartApp()
{
    static char name[] = "tarvin-soak";
    static char* argv[] = {name, nullptr};
    static int argc = 1;
    if (!wxEntryStart(argc, argv))
        return false;
    auto* app = dynamic_cast<TarvinLoader*>(wxTheApp);
    // In place before CallOnInit, so that a box raised during start-up is kept too and does not
    // block.
    boxes_ = std::make_unique<BoxKeeper>();
    if (!app)
        return false;
    app->completion_pause_seconds = 0;
    if (!app->CallOnInit())
        return false;
    frame_ = dynamic_cast<TarvinFrame*>(wxTheApp->GetTopWindow());
    // The window lists its ports on a thread of its own; a press before that only waits for
    // them, and the first transfer would be judged before it began.
    return frame_ != nullptr && RunUntil([&] { return frame_->Controller().PortsListed(); }, 20s);
}

// The order matters: the transfer is abandoned while the window still exists. Destroy only queues
// a top-level window's deletion, so pending work is run before OnExit, and the hook goes before
// the toolkit is cleaned up.
void Soak::StopApp()
{
    frame_->Controller().AbandonTransfer();
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->OnExit();
    boxes_.reset();
    wxEntryCleanup();
    frame_ = nullptr;
}

void Soak::MakeImages()
{
    // A few KB each, each with bytes of its own.
    for (int k = 0; k < soak_small_images; ++k) {
        // 1024 bytes for k = 0 up to 3072 for k = 4. The first byte equals k, so no two images
        // start alike.
        std::vector<unsigned char> bytes(1024 + 512 * k);
        for (size_t b = 0; b < bytes.size(); ++b)
            bytes[b] = static_cast<unsigned char>(b * (2 * k + 3) + k);
        small_images_.push_back(dir_.File("small" + std::to_string(k) + ".hex"));
        std::ofstream(small_images_.back()) << HexFileText("", bytes);
    }
    // Both ends are included: 0xFCFD - 0x1000 + 1 is 60670 bytes.
    std::vector<unsigned char> largest(0xFCFD - 0x1000 + 1);
    for (size_t b = 0; b < largest.size(); ++b)
        largest[b] = static_cast<unsigned char>((0x1000 + b) * 13);
    largest_image_ = dir_.File("largest.hex");
    std::ofstream(largest_image_) << HexFileText("", largest);
}

// Waits for the old instrument to end before starting the next. A bad exit is recorded but does
// not stop the soak. The old one's passes must be added up before instrument_ is replaced, since
// its verdicts go with it.
bool Soak::RestartInstrument(int transfers)
{
    if (instrument_) {
        if (instrument_->WaitExit(30s) != 0) {
            result_.failures.push_back("an instrument did not end with every transfer passed: " +
                                       instrument_->Output());
        }
        judged_by_earlier_instruments_ = judged_;
        passed_by_earlier_instruments_ += InstrumentVerdicts(true);
    }
    instrument_ = std::make_unique<InstrumentProcess>();
    auto started = instrument_->Start(
        {"--transfers", std::to_string(transfers), "--timeout", "600", "--idle-timeout", "10"});
    if (!started)
        std::fprintf(stderr, "%s\n", started.message());
    return bool(started);
}

// Counts for the present instrument only; callers add or subtract the earlier ones' share.
int Soak::InstrumentVerdicts(bool passes_only)
{
    int count = 0;
    for (const std::string& line : instrument_->Verdicts())
        if (!passes_only || line.rfind("PASS", 0) == 0)
            ++count;
    return count;
}

void Soak::Transfer(int index, const SoakStep& step)
{
    // Zero in the plan means the running instrument goes on judging.
    if (step.instrument_transfers > 0 && index > 0 && !RestartInstrument(step.instrument_transfers)) {
        result_.failures.push_back("transfer " + std::to_string(index + 1) + ": no instrument");
        return;
    }
    if (step.rescan)
        Command(ID_RESCAN_PORTS);
    const std::string& image = step.largest ? largest_image_ : small_images_[size_t(step.small_image)];
    // The plan keeps a small image for seven indexes in a row, so many transfers are sent from an
    // image that is already loaded.
    if (image != loaded_) {
        frame_->LoadFirmwareFile(wxString::FromUTF8(image));
        loaded_ = image;
    }
    Command(ID_PACKET_FIRST + step.packet_choice);
    frame_->Controller().SetCompletionPause(step.pause_seconds);
    const std::string failure = JudgeTransfer(step);
    if (!failure.empty())
        result_.failures.push_back("transfer " + std::to_string(index + 1) + ": " + failure);
}

// Presses Update as a click would and waits for the window's outcome and the instrument's
// verdict; empty when both say it passed.
std::string Soak::JudgeTransfer(const SoakStep& step)
{
    const size_t boxes_before = boxes_->said.size();
    // An upper bound: the division drops a last part packet, and header and trailer come on top.
    // For example, 1000 bytes in packets of 64 give 15 + 3 = 18, which is 16 data messages and
    // those two.
    const int messages = frame_->Loaded().Image().length / frame_->Controller().Settings().packet_size + 3;
    wxCommandEvent press(wxEVT_BUTTON, UpdaterWindowPage(*frame_).UpdateButton()->GetId());
    press.SetEventObject(UpdaterWindowPage(*frame_).UpdateButton());
    UpdaterWindowPage(*frame_).UpdateButton()->ProcessWindowEvent(press);
    const auto allowed = std::chrono::milliseconds(messages * frame_->Controller().Settings().interval_ms) +
                         step.pause_seconds * 1s + 30s;
    // The window's own outcome is checked first; a box or an unexpected status ends the judging
    // before the instrument is asked.
    if (!RunUntil([&] { return !frame_->Controller().Busy(); }, allowed))
        return "the window still busy after " + std::to_string(allowed.count() / 1000) + " s";
    if (boxes_->said.size() > boxes_before)
        return "box: " + boxes_->said.back();
    const wxString status = frame_->GetStatusBar()->GetStatusText(0);
    const wxString expected =
        wxString::Format("Download complete, sent %d bytes", frame_->Loaded().Image().length);
    if (status != expected)
        return "status: " + status.utf8_string();
    ++judged_;
    // With 40 verdicts from earlier instruments, the 41st judged transfer wants verdict 41 - 40 =
    // 1 of the present one, at index 0.
    const int verdicts_wanted = judged_ - judged_by_earlier_instruments_;
    // Failing verdicts count here too, otherwise a FAIL would be waited for until the timeout and
    // reported as missing.
    if (!RunUntil([&] { return InstrumentVerdicts(false) >= verdicts_wanted; }, 15s))
        return "no verdict from the instrument";
    const std::string verdict = instrument_->Verdicts()[size_t(verdicts_wanted - 1)];
    if (verdict.rfind("PASS", 0) != 0)
        return verdict;
    return "";
}

// The handler has run by the time this returns, so a setting chosen this way holds for the next
// line.
void Soak::Command(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame_);
    frame_->ProcessWindowEvent(event);
}

// Turns an event loop by hand until done() holds; false on timeout. The condition is tested before
// the clock, so one that comes true right at the deadline still counts.
bool Soak::RunUntil(const std::function<bool()>& done, Clock::duration timeout)
{
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);
    const Clock::time_point until = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= until)
            return false;
        // Waits at most 5 ms for an event, so done() is polled even when nothing happens. Events
        // queued by other threads are then handled explicitly.
        loop.DispatchTimeout(5);
        wxTheApp->ProcessPendingEvents();
    }
    return true;
}

void Soak::RunFor(Clock::duration time)
{
    const Clock::time_point until = Clock::now() + time;
    // The clock is the condition, and the extra second keeps the timeout from coming first. Unlike
    // a sleep, this lets the window's timers and events run.
    RunUntil([&] { return Clock::now() >= until; }, time + 1s);
}

// Written to stderr, which keeps the report on stdout apart.
void Soak::Progress(int done)
{
    const ProcessFigures now = ReadProcessFigures();
    std::fprintf(stderr, "soak: %d/%d transfers, %zu failed; RSS %ld KB, %d fds, %d threads\n", done,
                 transfers_, result_.failures.size(), now.resident_kb, now.open_fds, now.threads);
}
