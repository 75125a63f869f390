// The window shows before the MIDI service has answered; the device line and Update
// Firmware wait for the listing, and the device line shows a port's name readably.
#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "midi/bounded_work.h"
#include "midi/midi_output.h"
#include "transfer/transfer.h"

#include <wx/tooltip.h>

#include <thread>

namespace {

const wxString looking = wxString::FromUTF8("Device: looking for MIDI ports\u2026");

class StartupTest : public UpdaterTest
{
protected:
    StartupTest() { wait_for_ports = false; }
};

TEST_F(StartupTest, UpdatePressedBeforeThePortsAreListedStartsOnceTheyAre)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    // Nothing has run the event loop yet: the listing has not been taken in.
    ASSERT_FALSE(Controller().PortsListed());
    EXPECT_TRUE(Frame().IsShown());
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), looking);
    EXPECT_EQ(PortLabels(), std::vector<std::string>{});
    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(300, 0x5A)));
    Menu(ID_INTERVAL_FIRST);

    PressUpdate();
    EXPECT_EQ(Status(), wxString::FromUTF8("Waiting for the MIDI ports\u2026"));
    EXPECT_FALSE(Controller().Busy());
    EXPECT_TRUE(boxes.empty());
    // A rescan meanwhile leaves it to the listing under way.
    Menu(ID_RESCAN_PORTS);

    ASSERT_TRUE(RunUntil([&] { return Controller().PortsListed(); }, std::chrono::seconds(20)));
    EXPECT_EQ(PortLabels(), std::vector<std::string>{"Instrument:Instrument"});
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Instrument");
    EXPECT_TRUE(Controller().Busy());
    ASSERT_TRUE(RunUntil([&] { return !Controller().Busy(); }, std::chrono::seconds(20)));
    EXPECT_EQ(Status(), "Download complete, sent 300 bytes");
    EXPECT_GE(Received(port).size(), 3u); // header, data, trailer
    EXPECT_TRUE(boxes.empty());
}

// An update that waited and then fails says why, and the wait's word is gone.
TEST_F(StartupTest, UpdateThatWaitedForNoPortReportsIt)
{
    StartApp();
    ASSERT_FALSE(Controller().PortsListed());
    const wxString before = Status();
    PressUpdate();
    EXPECT_EQ(Status(), wxString::FromUTF8("Waiting for the MIDI ports\u2026"));
    ASSERT_TRUE(RunUntil([&] { return Controller().PortsListed(); }, std::chrono::seconds(20)));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "No MIDI output port is available.");
    EXPECT_EQ(Status(), before);
    EXPECT_FALSE(Controller().Busy());
}

// The service is stopped, so the listing cannot end before the user quits: the window does
// not wait for it. The listing, let go, ends once the server goes on, touching nothing of
// the window's.
TEST_F(StartupTest, QuitWhileTheServiceHasNotAnsweredEndsAtOnce)
{
    AddPort("Instrument");
    jack.Pause();
    StartApp();
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), looking);
    const auto start = std::chrono::steady_clock::now();
    wxTheApp->CallAfter([&] { Menu(ID_EXIT); });
    EXPECT_TRUE(RunMainLoopToItsEnd(std::chrono::seconds(15)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_FALSE(HasFrame());
    EXPECT_TRUE(AbandonedWorkRunning());
    EXPECT_TRUE(jack.Resume());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (AbandonedWorkRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(AbandonedWorkRunning());
}

// The full name is what the service calls the port: the menu and the tooltip keep it.
TEST_F(StartupTest, DeviceLineShowsTheNameReadablyAndItsTooltipInFull)
{
    AddPort("Tarvin Bootloader (emulated)");
    AddPort("Tarvin Bootloader Interface USB MIDI Port Number 2");
    wait_for_ports = true;
    StartApp();
    const struct
    {
        int id;
        std::string full;
        std::string shown;
    } cases[] = {
        {ID_DEVICE_FIRST + 1,
         "Tarvin Bootloader Interface USB MIDI Port Number 2:Tarvin Bootloader Interface USB MIDI Port "
         "Number 2",
         "Tarvin Bootloader Inte\u2026SB MIDI Port Number 2"},
        {ID_DEVICE_FIRST, "Tarvin Bootloader (emulated):Tarvin Bootloader (emulated)",
         "Tarvin Bootloader (emulated)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full);
        Choose(c.id);
        EXPECT_EQ(Page().DeviceMenu()->GetLabelText(c.id), wxString::FromUTF8(c.full));
        EXPECT_EQ(Page().DeviceLine()->GetLabel(), wxString::FromUTF8("Device: " + c.shown));
        ASSERT_NE(Page().DeviceLine()->GetToolTip(), nullptr);
        EXPECT_EQ(Page().DeviceLine()->GetToolTip()->GetTip(), wxString::FromUTF8(c.full));
        // It fits the fixed window's line.
        EXPECT_LE(Page().DeviceLine()->GetBestSize().x, Frame().GetClientSize().x - 20);
    }
}

TEST_F(StartupTest, NoPortLeavesNoTooltip)
{
    wait_for_ports = true;
    StartApp();
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: (No devices found)");
    EXPECT_EQ(Page().DeviceLine()->GetToolTip(), nullptr);
}

// A stopped server answers nothing: after its time the device line says so, an update that
// waited for the listing waits no more (and starts nothing when the answer comes late), and a
// rescan comes back to the user in the same time.
TEST_F(StartupTest, SilentServiceIsSaidAfterItsTimeAndNothingWaitsForIt)
{
    const wxString silent = "The JACK server is not responding.";
    MidiCapture& port = AddPort("Instrument");
    jack.Pause();
    StartApp();
    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(300, 0x5A)));
    const wxString before = Status();
    PressUpdate();
    EXPECT_EQ(Status(), wxString::FromUTF8("Waiting for the MIDI ports\u2026"));
    ASSERT_TRUE(RunUntil([&] { return !boxes.empty(); }, kServiceAnswerBound + std::chrono::seconds(5)));
    EXPECT_EQ(boxes[0].message, silent);
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: " + silent);
    EXPECT_EQ(Status(), before);
    EXPECT_FALSE(Controller().PortsListed());

    ASSERT_TRUE(jack.Resume());
    ASSERT_TRUE(RunUntil([&] { return Controller().PortsListed(); }, std::chrono::seconds(20)));
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Instrument");
    EXPECT_FALSE(Controller().Busy());

    // The output made at start-up reads the ports from the server's shared memory; one made
    // anew would wait in its client's open. Either way the rescan comes back in its time.
    jack.Pause();
    const auto asked = std::chrono::steady_clock::now();
    Menu(ID_RESCAN_PORTS);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kServiceAnswerBound + std::chrono::seconds(2));

    ASSERT_TRUE(jack.Resume());
    Menu(ID_RESCAN_PORTS);
    EXPECT_EQ(Status(), "Found 1 MIDI port.");
    EXPECT_EQ(Page().DeviceLine()->GetLabel(), "Device: Instrument");
    EXPECT_TRUE(Received(port).empty());
}

} // namespace
