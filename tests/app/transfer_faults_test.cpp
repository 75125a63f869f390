// What the user sees when the MIDI side fails before or during a transfer: never a
// busy-looking window with nothing running, never "Download complete" for a lost message.
#include "tests/app/updater_fixture.h"

#include <thread>

#include "app/ids.h"
#include "midi/midi_output.h"
#include "transfer/transfer.h"

namespace {

class TransferFaultsTest : public UpdaterTest
{
protected:
    std::vector<unsigned char> Image(int n) { return std::vector<unsigned char>(n, 0x5A); }
    void ExpectIdle()
    {
        EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
        EXPECT_FALSE(Controller().Updating());
        EXPECT_FALSE(Controller().PortOpen());
        EXPECT_FALSE(Controller().TickArmed());
        EXPECT_EQ(Page().UpdateButton()->GetLabel(), "&Update Firmware");
        EXPECT_TRUE(Page().ExitButton()->IsEnabled());
        EXPECT_TRUE(Page().FileMenu()->IsEnabled(wxID_OPEN));
    }
    // Runs a whole transfer to the end; true when it reported completion.
    bool CompleteTransfer()
    {
        PressUpdate();
        for (int i = 0; i < 100 && Controller().State() != TransferState::STATE_IDLE; ++i)
            Tick();
        return Status().StartsWith("Download complete");
    }
};

// A start refused for want of an image is told in the status line, without a box, and must leave
// no port behind it.
TEST_F(TransferFaultsTest, RefusedStartLeavesNoPortOpenForTheNextTransfer)
{
    MidiCapture& first = AddPort("First");
    MidiCapture& second = AddPort("Second");
    StartApp();
    Load(dir.File("missing.hex")); // nothing loaded: code 1
    PressUpdate();
    EXPECT_EQ(Status(), "Error: Can't open file.");
    EXPECT_FALSE(Controller().PortOpen());
    EXPECT_TRUE(boxes.empty());

    // Changing the port shows where the next transfer really goes: all 3 messages must reach the
    // second port and none the first.
    Menu(ID_DEVICE_FIRST + 1);
    Load(HexFile("good.hex", 0x1000, Image(8)));
    EXPECT_TRUE(CompleteTransfer());
    EXPECT_TRUE(second.WaitFor(3, std::chrono::seconds(2)));
    EXPECT_EQ(first.Count(), 0u);
}

TEST_F(TransferFaultsTest, NoOutputPortAtAll)
{
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(8)));
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not open MIDI output device");
    EXPECT_EQ(boxes[0].message, "No MIDI output port is available.");
    EXPECT_TRUE(boxes[0].style & wxICON_ERROR);
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    EXPECT_EQ(Page().UpdateButton()->GetLabel(), "&Update Firmware");
    EXPECT_EQ(Status(), "File loaded: (8)");
}

// A missing output object has the same caption as an empty port list but a message of its own.
TEST_F(TransferFaultsTest, NoOutputObject)
{
    AddPort("Instrument");
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(8)));
    // As when no back end could be created at start-up.
    Controller().ReleaseOutput();
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not open MIDI output device");
    EXPECT_EQ(boxes[0].message, "No MIDI output is available.");
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
}

TEST_F(TransferFaultsTest, ChosenPortGoneSinceStartUp)
{
    MidiCapture& first = AddPort("First");
    AddPort("Second");
    StartApp();
    Menu(ID_DEVICE_FIRST + 1);
    ports.pop_back(); // "Second" leaves
    Load(HexFile("good.hex", 0x1000, Image(8)));
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not open MIDI output device");
    EXPECT_EQ(boxes[0].message, "The MIDI output port \"Second:Second\" is no longer available.");
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    EXPECT_FALSE(Controller().PortOpen());
    ASSERT_TRUE(WaitForJackCycles(3));
    EXPECT_EQ(first.Count(), 0u);
}

// The port was chosen at index 1 and is at index 0 when the update starts, so it has to be found
// by its name. The erase moves only the pointers in the vector; the capture that third refers to
// stays where it is.
TEST_F(TransferFaultsTest, ChosenPortFoundWhereItMoved)
{
    AddPort("First");
    MidiCapture& third = AddPort("Third");
    StartApp();
    Menu(ID_DEVICE_FIRST + 1);
    ports.erase(ports.begin()); // "Third" is now the first port
    Load(HexFile("good.hex", 0x1000, Image(8)));
    EXPECT_TRUE(CompleteTransfer());
    EXPECT_TRUE(third.WaitFor(3, std::chrono::seconds(2)));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TransferFaultsTest, DestinationDisappearsDuringTheData)
{
    AddPort("Leaving");
    MidiCapture& staying = AddPort("Staying");
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(1000)));
    PressUpdate();
    Tick();
    // The header left at the press and the first 256 bytes at the tick, so the next tick is the
    // first to meet the missing port.
    ports.erase(ports.begin());
    Tick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not send to MIDI output device");
    EXPECT_EQ(boxes[0].message, "The MIDI port \"Leaving:Leaving\" has disappeared.");
    EXPECT_EQ(Status(), "Download aborted.");
    // The header and one data message of 4 left; the one that failed does not count.
    EXPECT_EQ(Frame().GetStatusBar()->GetStatusText(1), "Stopped after 2 of 6 messages");
    ExpectIdle();

    // The image is still loaded after the abort, so the update can be repeated without another
    // load. No rescan was made, so "Staying" is still picked as the second item.
    Menu(ID_DEVICE_FIRST + 1);
    EXPECT_TRUE(CompleteTransfer());
    EXPECT_TRUE(staying.WaitFor(4 + 2, std::chrono::seconds(2)));
}

// Once the trailer is out nothing remains to be sent, so losing the port in STATE_DONE is no
// failure: the last tick must still report completion.
TEST_F(TransferFaultsTest, InstrumentThatRestartsAfterTheTrailerCompletes)
{
    MidiCapture& port = AddPort("Leaving");
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(8)));
    PressUpdate();
    while (Controller().State() != TransferState::STATE_DONE)
        Tick();
    // All 3 messages must be in before the clear, which destroys the capture; port must not be
    // used after it.
    ASSERT_TRUE(port.WaitFor(3, std::chrono::seconds(2)));
    ports.clear();
    Tick();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Status(), "Download complete, sent 8 bytes");
    ExpectIdle();
}

TEST_F(TransferFaultsTest, JackServerStopsDuringTheData)
{
    AddPort("Instrument");
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(1000)));
    PressUpdate();
    Tick();
    ports.clear();
    jack.Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto start = std::chrono::steady_clock::now();
    Tick();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not send to MIDI output device");
    EXPECT_EQ(boxes[0].message, "The JACK server has stopped.");
    EXPECT_EQ(Status(), "Download aborted.");
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    EXPECT_EQ(Page().UpdateButton()->GetLabel(), "&Update Firmware");

    // With no server, a new attempt is refused at once.
    boxes.clear();
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not open MIDI output device");
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);

    // Once the server and the instrument are back, the next update goes through.
    boxes.clear();
    JackServer restarted;
    ASSERT_TRUE(restarted.Start({"-r", "48000", "-p", "1024"}));
    MidiCapture& back = AddPort("Instrument");
    EXPECT_TRUE(CompleteTransfer());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(back.WaitFor(4 + 2, std::chrono::seconds(2)));
    ports.clear();
}

} // namespace
