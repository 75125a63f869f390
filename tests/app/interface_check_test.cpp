// Device > Check MIDI Interface against the emulated interface on the test's JACK server.
#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "app/interface_check_dialog.h"
#include "midi/midi_output.h"

namespace {

class InterfaceCheckTest : public UpdaterTest
{
protected:
    // The emulated interface with `faults`, before the window lists the ports.
    void StartInterface(const std::vector<std::string>& faults)
    {
        ASSERT_TRUE(interface_.Start(TARVIN_INTERFACE, faults));
        ASSERT_TRUE(interface_.WaitForOutput("[interface] ready", std::chrono::seconds(20)))
            << interface_.Output();
    }
    // Opens the dialog on the port the window chose and runs the check to its end.
    // Opens the dialog and waits until its ports are listed.
    InterfaceCheckDialog* OpenDialog()
    {
        Menu(ID_CHECK_INTERFACE);
        InterfaceCheckDialog* dialog = Frame().CheckDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            EXPECT_TRUE(RunUntil([&] { return !dialog->PortsBusy(); }, kServiceAnswerBound * 2));
        return dialog;
    }
    // Presses Check and waits until the ports are open and the check runs.
    void StartCheck(InterfaceCheckDialog& dialog)
    {
        Press(dialog.CheckButton());
        EXPECT_FALSE(dialog.CheckButton()->IsEnabled());
        EXPECT_TRUE(
            RunUntil([&] { return dialog.Running() || !dialog.PortsBusy(); }, kServiceAnswerBound * 2));
        EXPECT_TRUE(dialog.Running()) << Unwrapped(dialog.Outcome());
        EXPECT_FALSE(dialog.CheckButton()->IsEnabled());
    }
    // Opens the dialog on the port the window chose and runs the check to its end.
    InterfaceCheckDialog& RunCheck()
    {
        InterfaceCheckDialog* dialog = OpenDialog();
        EXPECT_EQ(dialog->InputChoice()->GetStringSelection(), "Tarvin Interface (emulated)-01:MIDI In");
        StartCheck(*dialog);
        EXPECT_TRUE(RunUntil([&] { return !dialog->Running(); }, std::chrono::seconds(90)));
        return *dialog;
    }
    static std::string Unwrapped(wxTextCtrl* text) { return text->GetValue().ToStdString(); }
    // Whether the window's thread still answers: a timer of its own fires on time.
    bool WindowAnswers()
    {
        bool fired = false;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { fired = true; });
        timer.StartOnce(10);
        return RunUntil([&] { return fired; }, std::chrono::milliseconds(500));
    }
    static std::vector<std::string> Lines(wxListBox* list)
    {
        std::vector<std::string> lines;
        for (unsigned i = 0; i < list->GetCount(); ++i)
            lines.push_back(list->GetString(i).ToStdString());
        return lines;
    }
    ~InterfaceCheckTest() override { interface_.Stop(); }

    ChildProcess interface_;
};

TEST_F(InterfaceCheckTest, CutLongMessagesAndTheFastestIntactApplied)
{
    StartInterface({"--cut", "200"});
    StartApp();
    ASSERT_EQ(Frame().Devices().ChosenName(), "Tarvin Interface (emulated):MIDI Out");
    InterfaceCheckDialog& dialog = RunCheck();
    EXPECT_EQ(Lines(dialog.Results()), (std::vector<std::string>{
                                           "64 bytes every 150 ms: intact",
                                           "64 bytes every 250 ms: intact",
                                           "64 bytes every 500 ms: intact",
                                           "128 bytes every 150 ms: cut (6 of 8 messages)",
                                           "128 bytes every 250 ms: cut (6 of 8 messages)",
                                           "128 bytes every 500 ms: cut (6 of 8 messages)",
                                           "256 bytes every 150 ms: cut (6 of 8 messages)",
                                           "256 bytes every 250 ms: cut (6 of 8 messages)",
                                           "256 bytes every 500 ms: cut (6 of 8 messages)",
                                       }));
    EXPECT_EQ(Unwrapped(dialog.Outcome()),
              "Recommended: 64 bytes every 150 ms, the fastest setting that came back intact.");
    ASSERT_TRUE(dialog.ApplyButton()->IsEnabled());
    Press(dialog.ApplyButton());
    EXPECT_TRUE(RunUntil([&] { return Frame().CheckDialog() == nullptr; }, std::chrono::seconds(5)));
    EXPECT_TRUE(Page().TimingMenu()->IsChecked(ID_PACKET_FIRST));
    EXPECT_TRUE(Page().TimingMenu()->IsChecked(ID_INTERVAL_FIRST));
    EXPECT_EQ(Controller().Settings().packet_size, 64);
    EXPECT_EQ(Controller().Settings().interval_ms, 150);
    EXPECT_EQ(Page().SettingsLine()->GetLabel(), "One packet of 64 firmware bytes per 150 ms");
    EXPECT_EQ(Status(), "Timing set to 64 bytes every 150 ms, as the interface check recommends.");
    EXPECT_TRUE(Frame().IsEnabled());
}

TEST_F(InterfaceCheckTest, NothingIntactOffersNothingToApply)
{
    StartInterface({"--corrupt", "100"});
    StartApp();
    InterfaceCheckDialog& dialog = RunCheck();
    EXPECT_EQ(dialog.Results()->GetCount(), 9u);
    for (const std::string& line : Lines(dialog.Results()))
        EXPECT_NE(line.find(": corrupted ("), std::string::npos) << line;
    EXPECT_EQ(Unwrapped(dialog.Outcome()).rfind("No setting came back intact", 0), 0u);
    EXPECT_FALSE(dialog.ApplyButton()->IsEnabled());
    // The window stays out of reach until the dialog goes; its settings stay as they were.
    EXPECT_FALSE(Frame().IsEnabled());
    dialog.Close();
    EXPECT_TRUE(RunUntil([&] { return Frame().CheckDialog() == nullptr; }, std::chrono::seconds(5)));
    EXPECT_TRUE(Frame().IsEnabled());
    EXPECT_EQ(Controller().Settings().packet_size, 256);
    EXPECT_EQ(Controller().Settings().interval_ms, 250);
}

// A stopped JACK server keeps a client's open waiting for good. The dialog lists and opens its
// ports on a thread of its own: the window answers meanwhile, the dialog says after the
// service's time that it does not answer, closes at once, and checks once the server goes on.
TEST_F(InterfaceCheckTest, AStoppedJackServerLeavesTheWindowAnswering)
{
    StartInterface({});
    StartApp();

    struct Case
    {
        const char* stopped_at;
        bool listed_first;
    };
    for (const Case& c : {Case{"the listing", false}, Case{"the open", true}}) {
        SCOPED_TRACE(c.stopped_at);
        InterfaceCheckDialog* dialog = nullptr;
        if (c.listed_first) {
            dialog = OpenDialog();
            ASSERT_EQ(dialog->Inputs().size(), 1u);
            jack.Pause();
            Press(dialog->CheckButton());
        } else {
            jack.Pause();
            const auto asked = std::chrono::steady_clock::now();
            Menu(ID_CHECK_INTERFACE);
            EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
            dialog = Frame().CheckDialog();
            ASSERT_NE(dialog, nullptr);
        }
        EXPECT_TRUE(dialog->PortsBusy());
        EXPECT_FALSE(dialog->CheckButton()->IsEnabled());
        EXPECT_TRUE(WindowAnswers());
        ASSERT_TRUE(RunUntil([&] { return !dialog->PortsBusy(); }, kServiceAnswerBound * 2));
        // The open may meet the guard that finds the server stopped, before the library waits.
        EXPECT_EQ(Unwrapped(dialog->Outcome()).rfind("The JACK server is not responding.", 0), 0u)
            << Unwrapped(dialog->Outcome());
        EXPECT_FALSE(dialog->Running());
        EXPECT_TRUE(dialog->CheckButton()->IsEnabled());

        // Closed while the server is still stopped, the dialog goes at once.
        const auto closing = std::chrono::steady_clock::now();
        dialog->Close();
        EXPECT_TRUE(RunUntil([&] { return Frame().CheckDialog() == nullptr; }, std::chrono::seconds(5)));
        EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(1));
        EXPECT_TRUE(Frame().IsEnabled());
        ASSERT_TRUE(jack.Resume());
    }

    // The server goes on: the next dialog lists and opens as ever.
    InterfaceCheckDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->InputChoice()->GetStringSelection(), "Tarvin Interface (emulated)-01:MIDI In");
    StartCheck(*dialog);
    dialog->Close();
    EXPECT_TRUE(RunUntil([&] { return Frame().CheckDialog() == nullptr; }, std::chrono::seconds(5)));
}

} // namespace
