// Device > Check MIDI Interface against the emulated interface on the test's JACK server.
#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "app/interface_check_dialog.h"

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
    InterfaceCheckDialog& RunCheck()
    {
        Menu(ID_CHECK_INTERFACE);
        InterfaceCheckDialog* dialog = Frame().CheckDialog();
        EXPECT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->InputChoice()->GetStringSelection(), "Tarvin Interface (emulated)-01:MIDI In");
        Press(dialog->CheckButton());
        EXPECT_TRUE(dialog->Running());
        EXPECT_FALSE(dialog->CheckButton()->IsEnabled());
        EXPECT_TRUE(RunUntil([&] { return !dialog->Running(); }, std::chrono::seconds(90)));
        return *dialog;
    }
    // A label as it reads, without the line ends it was wrapped at.
    static std::string Unwrapped(wxStaticText* text)
    {
        std::string label = text->GetLabel().ToStdString();
        for (char& c : label)
            if (c == '\n')
                c = ' ';
        return label;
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
    EXPECT_TRUE(Frame().TimingMenu()->IsChecked(ID_PACKET_FIRST));
    EXPECT_TRUE(Frame().TimingMenu()->IsChecked(ID_INTERVAL_FIRST));
    EXPECT_EQ(Controller().Settings().packet_size, 64);
    EXPECT_EQ(Controller().Settings().interval_ms, 150);
    EXPECT_EQ(Frame().SettingsLabel()->GetLabel(), "One packet of 64 firmware bytes per 150 ms");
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

} // namespace
