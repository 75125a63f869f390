// Ports noticed as they come and go, without Rescan: an instrument put into its bootloader
// often brings a USB MIDI port of its own only then, and it is to be taken at once.
#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "tests/support/instrument_process.h"
#include "transfer/transfer.h"

#include <cstdio>
#include <cstdlib>

namespace {

// What changes, and what the window shows once it has noticed, with nothing pressed.
struct NoticeStep
{
    const char* what;
    std::function<void()> change;
    std::vector<std::string> labels;
    int checked; // the checked port item's id, 0 for none
    const char* label;
    const char* status;
};

class PortWatchTest : public UpdaterTest
{
protected:
    // The checked port item's id, or 0.
    int CheckedPort()
    {
        for (wxMenuItem* item : Page().DeviceMenu()->GetMenuItems())
            if (item->IsCheckable() && item->IsChecked())
                return item->GetId();
        return 0;
    }

    // Makes each step's change and waits for the window to show it.
    template <size_t N> void NoticeThrough(const NoticeStep (&steps)[N])
    {
        for (const NoticeStep& step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            const bool shown = RunUntil(
                [&] {
                    return PortLabels() == step.labels && CheckedPort() == step.checked &&
                           Page().DeviceLine()->GetLabel() == step.label && Status() == step.status;
                },
                std::chrono::seconds(10));
            EXPECT_TRUE(shown);
            EXPECT_EQ(PortLabels(), step.labels);
            EXPECT_EQ(CheckedPort(), step.checked);
            EXPECT_EQ(Page().DeviceLine()->GetLabel(), step.label);
            EXPECT_EQ(Frame().Devices().Index(), step.checked ? step.checked - ID_DEVICE_FIRST : -1);
            EXPECT_EQ(Status(), step.status);
        }
    }

    // Ids of the X windows whose name matches, as another program on the display sees them.
    static std::vector<std::string> XWindowsNamed(const std::string& pattern)
    {
        std::vector<std::string> ids;
        FILE* out = popen(("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null").c_str(), "r");
        if (!out)
            return ids;
        char line[64];
        while (fgets(line, sizeof line, out))
            ids.emplace_back(std::string(line).substr(0, std::string(line).find('\n')));
        pclose(out);
        return ids;
    }

    // Types `keys` into `window` as another program on the display does; the window takes
    // them once its loop runs. There is no window manager: the focus is given as a click would.
    static testing::AssertionResult TypeKeys(const std::string& window, const std::string& keys)
    {
        const std::string command = "xdotool windowfocus --sync " + window + " key --clearmodifiers " + keys;
        if (std::system(command.c_str()) != 0)
            return testing::AssertionFailure() << "xdotool could not type " << keys;
        return testing::AssertionSuccess();
    }
};

TEST_F(PortWatchTest, InstrumentStartedAfterTheUpdaterIsTakenAndUpdated)
{
    StartApp();
    ASSERT_EQ(PortLabels(), std::vector<std::string>{"(No devices found)"});

    InstrumentProcess instrument;
    const std::string received = dir.File("received.bin");
    ASSERT_TRUE(instrument.Start({"--output", received, "--timeout", "30"}));
    ASSERT_TRUE(RunUntil([&] { return Frame().Devices().Index() == 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(PortLabels(), std::vector<std::string>{instrument.JackPortName()});
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Tarvin Bootloader (emulated)");
    EXPECT_EQ(Status(), "Found 1 MIDI port.");

    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(600, 0x42)));
    Menu(ID_INTERVAL_FIRST);
    PressUpdate();
    ASSERT_TRUE(RunUntil([&] { return !Controller().Busy(); }, std::chrono::seconds(20)));
    EXPECT_EQ(Status(), "Download complete, sent 600 bytes");
    ASSERT_TRUE(instrument.WaitExit(std::chrono::seconds(10)).has_value());
    ASSERT_EQ(instrument.Verdicts().size(), 1u) << instrument.Output();
    EXPECT_EQ(instrument.Verdicts()[0].rfind("PASS: received 600 bytes", 0), 0u) << instrument.Verdicts()[0];
    // Its port went as it exited; the outcome stays in the status line, the device line says it.
    EXPECT_TRUE(RunUntil([&] { return Frame().Devices().Index() < 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: (No devices found)");
    EXPECT_EQ(Status(), "Download complete, sent 600 bytes");
    EXPECT_TRUE(boxes.empty());
}

// The rescan rules, with the service's word in place of F5.
TEST_F(PortWatchTest, RuleTakesTheInstrumentAndTheUsersPickStays)
{
    AddPort("Keys");
    StartApp();
    const std::string tarvin = "Tarvin Bootloader:Tarvin Bootloader";
    const NoticeStep steps[] = {
        {"the instrument's port comes and is taken over the port the window chose",
         [&] { AddPort("Tarvin Bootloader"); },
         {"Keys:Keys", tarvin},
         502,
         "Device: Tarvin Bootloader",
         "Found 2 MIDI ports; \"Tarvin Bootloader:Tarvin Bootloader\" is chosen."},
        {"it goes, and the rule chooses again",
         [&] { ports.pop_back(); },
         {"Keys:Keys"},
         501,
         "Device: Keys",
         "MIDI port \"Tarvin Bootloader:Tarvin Bootloader\" is gone; \"Keys:Keys\" is chosen."},
        {"the user picks a port",
         [&] {
             AddPort("Synth");
             ASSERT_TRUE(RunUntil([&] { return PortLabels().size() == 2; }, std::chrono::seconds(10)));
             Choose(ID_DEVICE_FIRST + 1);
         },
         {"Keys:Keys", "Synth:Synth"},
         502,
         "Device: Synth",
         "Found 2 MIDI ports."},
        {"the instrument comes, the user's pick stays",
         [&] { AddPort("Tarvin Bootloader"); },
         {"Keys:Keys", "Synth:Synth", tarvin},
         502,
         "Device: Synth",
         "Found 3 MIDI ports."},
        {"every port goes",
         [&] { ports.clear(); },
         {"(No devices found)"},
         0,
         "Device: (No devices found)",
         "MIDI port \"Synth:Synth\" is gone; no MIDI port is found."},
    };
    NoticeThrough(steps);
    EXPECT_TRUE(boxes.empty());
}

// The running transfer keeps its port and the choice keeps naming it; what was heard meanwhile
// is shown once it is over, and its outcome stays.
TEST_F(PortWatchTest, PortThatComesDuringATransferIsShownAfterIt)
{
    MidiCapture& first = AddPort("First");
    StartApp();
    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(600, 7)));
    PressUpdate();
    Tick();
    AddPort("Tarvin Bootloader");
    ASSERT_TRUE(RunUntil([&] { return Frame().PortsChangeHeld(); }, std::chrono::seconds(10)));
    EXPECT_EQ(PortLabels(), std::vector<std::string>{"First:First"});
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: First");
    EXPECT_EQ(Status(), "Downloading...");
    EXPECT_EQ(Controller().State(), TransferState::STATE_DATA);

    for (int i = 0; i < 6 && Controller().State() != TransferState::STATE_IDLE; ++i)
        Tick();
    EXPECT_EQ(Status(), "Download complete, sent 600 bytes");
    EXPECT_TRUE(first.WaitFor(5, std::chrono::seconds(2))); // header, 3 data, trailer
    EXPECT_TRUE(RunUntil([&] { return Frame().Devices().Index() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(PortLabels(), (std::vector<std::string>{"First:First", "Tarvin Bootloader:Tarvin Bootloader"}));
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Tarvin Bootloader");
    EXPECT_EQ(Status(), "Download complete, sent 600 bytes");
    EXPECT_TRUE(boxes.empty());
}

// The server gone and another started, as a user restarts JACK after a crash: the new one is
// found by listing once a second, and the instrument on it taken.
TEST_F(PortWatchTest, InstrumentOnARestartedServerIsTaken)
{
    StartApp();
    jack.Kill();
    JackServer again;
    ASSERT_TRUE(again.Start({"-r", "48000", "-p", "1024"}));
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start({"--timeout", "30"}));
    EXPECT_TRUE(RunUntil([&] { return Frame().Devices().Index() == 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Tarvin Bootloader (emulated)");
    EXPECT_EQ(PortLabels(), std::vector<std::string>{instrument.JackPortName()});
}

// An open Device menu keeps its items under the pointer: a click lands on the port it was
// aimed at. Opened and closed by keys another program types, as a user would.
TEST_F(PortWatchTest, OpenDeviceMenuIsChangedOnlyOnceClosed)
{
    AddPort("Keys");
    StartApp();
    ASSERT_TRUE(RunUntil([&] { return !XWindowsNamed("^Tarvin Firmware Updater$").empty(); },
                         std::chrono::seconds(10)));
    const std::string window = XWindowsNamed("^Tarvin Firmware Updater$").front();
    ASSERT_TRUE(TypeKeys(window, "alt+d"));
    ASSERT_TRUE(RunUntil([&] { return Frame().DeviceMenuOpen(); }, std::chrono::seconds(10)));
    AddPort("Tarvin Bootloader");
    ASSERT_TRUE(RunUntil([&] { return Frame().PortsChangeHeld(); }, std::chrono::seconds(10)));
    EXPECT_EQ(PortLabels(), std::vector<std::string>{"Keys:Keys"});
    ASSERT_TRUE(TypeKeys(window, "Escape"));
    EXPECT_TRUE(RunUntil([&] { return Frame().Devices().Index() == 1; }, std::chrono::seconds(10)));
    EXPECT_FALSE(Frame().DeviceMenuOpen());
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Tarvin Bootloader");
}

} // namespace
