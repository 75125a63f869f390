// The pause between the close of the port and "Download complete": the window keeps
// going (it repaints, its timers run), keeps its busy form, and a press meant for that
// form starts nothing.
#include "tests/app/updater_fixture.h"

#include <cstdlib>
#include <thread>

#include "app/ids.h"
#include "midi/midi_output.h"
#include "transfer/transfer.h"

namespace {

class CompletionPauseTest : public UpdaterTest
{
protected:
    bool BusyForm()
    {
        return Page().UpdateButton()->GetLabel() == "&Cancel updating" && !Page().ExitButton()->IsEnabled() &&
               !Page().FileMenu()->IsEnabled(wxID_OPEN);
    }
    bool IdleForm()
    {
        return Page().UpdateButton()->GetLabel() == "&Update Firmware" && Page().ExitButton()->IsEnabled() &&
               Page().FileMenu()->IsEnabled(wxID_OPEN);
    }
    // Until the window has drawn itself: then it is mapped on the display, where a real click
    // can reach it.
    void ShowWindow()
    {
        ASSERT_TRUE(RunUntil([&] { return Frame().IsShownOnScreen(); }, std::chrono::seconds(5)));
        bool painted = false;
        auto note = [&](wxPaintEvent& event) {
            painted = true;
            event.Skip();
        };
        Frame().Bind(wxEVT_PAINT, note);
        Frame().Refresh();
        EXPECT_TRUE(RunUntil([&] { return painted; }, std::chrono::seconds(10)));
        Frame().Unbind(wxEVT_PAINT, note);
    }
};

TEST_F(CompletionPauseTest, ShippedPauseKeepsTheWindowGoingAndIgnoresPresses)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    SetPause(shipped_pause_seconds);
    EXPECT_EQ(shipped_pause_seconds, 5);
    Load(HexFile("small.hex", 0x1000, std::vector<unsigned char>(8, 0x11)));
    ShowWindow();
    PressUpdate();
    while (Controller().State() != TransferState::STATE_DONE)
        Tick();
    ASSERT_TRUE(port.WaitFor(3, std::chrono::seconds(2)));

    // The step that closes the port starts the pause.
    const auto start = std::chrono::steady_clock::now();
    Controller().TickNow();
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    EXPECT_FALSE(Controller().PortOpen());
    EXPECT_EQ(Status(), "Downloading...");
    EXPECT_TRUE(BusyForm());

    int paints = 0;
    Frame().Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    });
    int ticks = 0;
    wxTimer probe;
    probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    probe.Start(100);
    Frame().Refresh();
    RunFor(std::chrono::seconds(1));
    EXPECT_GT(paints, 0);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(Status(), "Downloading...");

    // Button, menu item (and so its accelerator) and Open: none starts anything.
    PressUpdate();
    Menu(ID_UPDATE_FIRMWARE);
    Menu(ID_OPEN);
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    EXPECT_EQ(file_dialogs, 0);
    EXPECT_EQ(Page().ProgressGauge()->GetValue(), 8);
    EXPECT_EQ(Status(), "Downloading...");
    EXPECT_TRUE(BusyForm());

    ASSERT_TRUE(RunUntil([&] { return Status() != "Downloading..."; }, std::chrono::seconds(10)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Status(), "Download complete, sent 8 bytes");
    EXPECT_TRUE(IdleForm());
    EXPECT_EQ(Page().ProgressGauge()->GetValue(), 8);
    probe.Stop();
    port.WaitFor(4, std::chrono::milliseconds(300));
    EXPECT_EQ(port.Count(), 3u); // header, data, trailer: one transfer only
}

TEST_F(CompletionPauseTest, RealClickDuringThePauseStartsNothing)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    SetPause(2);
    Load(HexFile("small.hex", 0x1000, std::vector<unsigned char>(8, 0x11)));
    ShowWindow();

    wxButton* button = Page().UpdateButton();
    const wxPoint centre =
        button->GetScreenPosition() + wxPoint(button->GetSize().x / 2, button->GetSize().y / 2);
    const std::string click =
        "xdotool mousemove " + std::to_string(centre.x) + " " + std::to_string(centre.y) + " click 1";

    // A real click starts the transfer.
    ASSERT_EQ(system(click.c_str()), 0);
    ASSERT_TRUE(
        RunUntil([&] { return Controller().State() == TransferState::STATE_DONE; }, std::chrono::seconds(5)));

    // The next tick starts the pause; a second real click lands in the middle of it.
    std::thread clicker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(Controller().TickArmedMs() + 1000));
        EXPECT_EQ(system(click.c_str()), 0);
    });
    ASSERT_TRUE(RunUntil([&] { return Status() != "Downloading..."; }, std::chrono::seconds(5)));
    clicker.join();
    EXPECT_EQ(Status(), "Download complete, sent 8 bytes");

    RunFor(std::chrono::seconds(1));
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    EXPECT_EQ(Status(), "Download complete, sent 8 bytes");
    ASSERT_TRUE(port.WaitFor(3, std::chrono::seconds(1)));
    port.WaitFor(4, std::chrono::milliseconds(500));
    EXPECT_EQ(port.Count(), 3u); // header, data, trailer: one transfer only

    // The button still works for a press made after the pause.
    ASSERT_EQ(system(click.c_str()), 0);
    EXPECT_TRUE(
        RunUntil([&] { return Controller().State() != TransferState::STATE_IDLE; }, std::chrono::seconds(2)));
}

} // namespace
