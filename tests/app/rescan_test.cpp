// Ports that come and go after start-up: an instrument put into its bootloader often
// brings a USB MIDI port of its own only then.
#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "tests/support/instrument_process.h"
#include "midi/midi_output.h"
#include "transfer/transfer.h"

namespace {

class RescanTest : public UpdaterTest
{
protected:
    // Makes each step's change, rescans, and holds the menu, the choice and the lines to it.
    template <size_t N> void RescanThrough(const PortStep (&steps)[N])
    {
        for (const PortStep& step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            Choose(ID_RESCAN_PORTS);
            ExpectPorts(step);
        }
    }
};

TEST_F(RescanTest, InstrumentStartedAfterTheUpdaterIsFoundAndUpdated)
{
    StartApp();
    ASSERT_EQ(PortLabels(), std::vector<std::string>{"(No devices found)"});
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: (No devices found)");

    InstrumentProcess instrument;
    const std::string received = dir.File("received.bin");
    ASSERT_TRUE(instrument.Start({"--output", received, "--timeout", "30"}));
    Choose(ID_RESCAN_PORTS);
    ASSERT_EQ(PortLabels(), std::vector<std::string>{instrument.JackPortName()});
    EXPECT_EQ(CheckedPort(), ID_DEVICE_FIRST);
    EXPECT_TRUE(Page().DeviceMenu()->IsEnabled(ID_DEVICE_FIRST));
    EXPECT_EQ(Frame().Devices().Index(), 0);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Tarvin Bootloader (emulated)");
    EXPECT_EQ(Status(), "Found 1 MIDI port.");

    const std::vector<unsigned char> image(600, 0x42);
    Load(HexFile("image.hex", 0x1000, image));
    Menu(ID_INTERVAL_FIRST);
    PressUpdate();
    ASSERT_TRUE(RunUntil([&] { return Controller().State() == TransferState::STATE_IDLE; },
                         std::chrono::seconds(20)));
    EXPECT_EQ(Status(), "Download complete, sent 600 bytes");
    ASSERT_TRUE(instrument.WaitExit(std::chrono::seconds(10)).has_value());
    ASSERT_EQ(instrument.Verdicts().size(), 1u) << instrument.Output();
    EXPECT_EQ(instrument.Verdicts()[0].rfind("PASS: received 600 bytes", 0), 0u) << instrument.Verdicts()[0];
    EXPECT_TRUE(boxes.empty());
}

// Each step changes the ports, then rescans; the choice follows the port by its name, as
// tarvin-send's --port finds one.
TEST_F(RescanTest, ChoiceFollowsThePortByNameOrFallsToTheFirst)
{
    AddPort("A");
    AddPort("B");
    AddPort("C");
    StartApp();
    Choose(ID_DEVICE_FIRST + 2); // C

    const PortStep steps[] = {
        {"nothing changed", [] {}, {"A:A", "B:B", "C:C"}, 503, "Device: C", "Found 3 MIDI ports."},
        {"a port before it leaves",
         [&] { ports.erase(ports.begin()); },
         {"B:B", "C:C"},
         502,
         "Device: C",
         "Found 2 MIDI ports."},
        {"the chosen port leaves",
         [&] { ports.pop_back(); },
         {"B:B"},
         501,
         "Device: B",
         "MIDI port \"C:C\" is gone; \"B:B\" is chosen."},
        {"the chosen port comes back with more to its name",
         [&] {
             ports.clear();
             ports.push_back(std::make_unique<MidiCapture>("B 2", "B"));
         },
         {"B:B 2"},
         501,
         "Device: B:B 2",
         "Found 1 MIDI port."},
        {"the last port leaves",
         [&] { ports.clear(); },
         {"(No devices found)"},
         0,
         "Device: (No devices found)",
         "MIDI port \"B:B 2\" is gone; no MIDI port is found."},
        {"nothing there still",
         [] {},
         {"(No devices found)"},
         0,
         "Device: (No devices found)",
         "No MIDI port is found."},
        {"two ports come",
         [&] {
             AddPort("E");
             AddPort("D");
         },
         {"E:E", "D:D"},
         501,
         "Device: E",
         "Found 2 MIDI ports."},
    };
    RescanThrough(steps);
    // The separator, the Rescan and the Check item stay below the ports.
    const wxMenuItemList& items = Page().DeviceMenu()->GetMenuItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(items[2]->IsSeparator());
    EXPECT_EQ(items[3]->GetId(), ID_RESCAN_PORTS);
    EXPECT_EQ(items[4]->GetId(), ID_CHECK_INTERFACE);
    EXPECT_TRUE(boxes.empty());

    // An update goes to the port chosen last.
    MidiCapture& e = *ports[0];
    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(8, 1)));
    PressUpdate();
    for (int i = 0; i < 4 && Controller().State() != TransferState::STATE_IDLE; ++i)
        Tick();
    EXPECT_TRUE(e.WaitFor(3, std::chrono::seconds(2)));
}

TEST_F(RescanTest, RefusedDuringATransferWhichKeepsItsPort)
{
    MidiCapture& first = AddPort("First");
    StartApp();
    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(600, 7)));
    PressUpdate();
    Tick();
    AddPort("Second");
    Menu(ID_RESCAN_PORTS);
    EXPECT_EQ(Status(), "Ports cannot be rescanned during an update.");
    EXPECT_EQ(PortLabels(), std::vector<std::string>{"First:First"});
    EXPECT_EQ(Controller().State(), TransferState::STATE_DATA);
    for (int i = 0; i < 6 && Controller().State() != TransferState::STATE_IDLE; ++i)
        Tick();
    EXPECT_EQ(Status(), "Download complete, sent 600 bytes");
    EXPECT_TRUE(first.WaitFor(5, std::chrono::seconds(2))); // header, 3 data, trailer
    // Idle again, the rescan lists the new port.
    Menu(ID_RESCAN_PORTS);
    EXPECT_EQ(PortLabels(), (std::vector<std::string>{"First:First", "Second:Second"}));
}

// When start-up could not create the MIDI output object, a rescan tries again.
TEST_F(RescanTest, MakesTheOutputObjectStartUpCouldNot)
{
    AddPort("Late");
    StartApp();
    Controller().ReleaseOutput(); // as when no back end could be created at start-up
    Menu(ID_RESCAN_PORTS);
    ASSERT_TRUE(Controller().HasOutput());
    EXPECT_EQ(PortLabels(), std::vector<std::string>{"Late:Late"});
    EXPECT_EQ(Status(), "Found 1 MIDI port.");
}

// The window's own choice is made again at each rescan, by the same rule as at start; the
// user's is followed wherever it is.
TEST_F(RescanTest, LostPortIsNamedAndTheRuleChoosesAgain)
{
    ports.push_back(std::make_unique<MidiCapture>("Midi Through Port-0", "Midi Through"));
    AddPort("Keys");
    AddPort("Tarvin Bootloader");
    StartApp();
    ASSERT_EQ(CheckedPort(), ID_DEVICE_FIRST + 2);
    const std::string through = "Midi Through:Midi Through Port-0 (loopback)";
    const std::string tarvin = "Tarvin Bootloader:Tarvin Bootloader";

    const PortStep steps[] = {
        {"the instrument leaves",
         [&] { ports.pop_back(); },
         {through, "Keys:Keys"},
         502,
         "Device: Keys",
         "MIDI port \"Tarvin Bootloader:Tarvin Bootloader\" is gone; \"Keys:Keys\" is chosen."},
        {"it comes back and is chosen over the port the window chose",
         [&] { AddPort("Tarvin Bootloader"); },
         {through, "Keys:Keys", tarvin},
         503,
         "Device: Tarvin Bootloader",
         "Found 3 MIDI ports; \"Tarvin Bootloader:Tarvin Bootloader\" is chosen."},
        {"only the loopback is left",
         [&] { ports.erase(ports.begin() + 1, ports.end()); },
         {through},
         0,
         "Device: choose the instrument's port in the Device menu",
         "MIDI port \"Tarvin Bootloader:Tarvin Bootloader\" is gone; choose the instrument's port in the "
         "Device menu."},
        {"the loopback picked by hand",
         [&] { Choose(ID_DEVICE_FIRST); },
         {through},
         501,
         "Device: Midi Through:Midi Through Port-0",
         "Found 1 MIDI port."},
        {"the instrument comes, the user's choice stays",
         [&] { AddPort("Tarvin Bootloader"); },
         {through, tarvin},
         501,
         "Device: Midi Through:Midi Through Port-0",
         "Found 2 MIDI ports."},
    };
    RescanThrough(steps);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
