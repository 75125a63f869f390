// What the user sees when something else feeds the instrument, or when the JACK server stops
// processing: the update is refused or aborted with a box, and the window never waits on it.
#include "tests/app/updater_fixture.h"

#include "app/ids.h"

#include <thread>

#include "midi/jack_watch.h"
#include "ports/midi_names.h"
#include "midi/midi_output.h"
#include "transfer/transfer.h"
#include "tests/support/midi_source.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class MidiFaultsTest : public UpdaterTest
{
protected:
    std::vector<unsigned char> Image(int n) { return std::vector<unsigned char>(n, 0x5A); }
    void ExpectIdle()
    {
        EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
        EXPECT_FALSE(Controller().PortOpen());
        EXPECT_FALSE(Controller().TickArmed());
        EXPECT_TRUE(Page().ExitButton()->IsEnabled());
    }
    bool CompleteTransfer()
    {
        PressUpdate();
        for (int i = 0; i < 100 && Controller().State() != TransferState::STATE_IDLE; ++i)
            Tick();
        return Status().StartsWith("Download complete");
    }
    static std::string OtherSenderText(const std::string& source)
    {
        return "Another program (\"" + source +
               "\") is sending to \"Instrument:Instrument\"; its messages would corrupt the "
               "update. Close it and try again.";
    }
};

TEST_F(MidiFaultsTest, AnotherSourceBeforeTheUpdateIsRefused)
{
    MidiCapture& instrument = AddPort("Instrument");
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(8)));
    auto other = std::make_unique<MidiSource>("Other Sender", "Instrument:Instrument");
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not open MIDI output device");
    EXPECT_EQ(boxes[0].message, OtherSenderText(other->Name()));
    EXPECT_EQ(Status(), "File loaded: (8)");
    ExpectIdle();
    ASSERT_TRUE(WaitForJackCycles(3));
    EXPECT_EQ(instrument.Count(), 0u);

    // Once it is gone, the update goes through.
    other.reset();
    boxes.clear();
    EXPECT_TRUE(CompleteTransfer());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(instrument.WaitFor(3, std::chrono::seconds(2)));
}

TEST_F(MidiFaultsTest, AnotherSourceDuringTheDataAborts)
{
    MidiCapture& instrument = AddPort("Instrument");
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(1000)));
    PressUpdate();
    Tick();
    MidiSource other("Second Updater", "Instrument:Instrument");
    Tick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not send to MIDI output device");
    EXPECT_EQ(boxes[0].message, OtherSenderText(other.Name()));
    EXPECT_EQ(Status(), "Download aborted.");
    ExpectIdle();
    // The header and the first data message; nothing after the other source came.
    ASSERT_TRUE(instrument.WaitFor(2, std::chrono::seconds(5)));
    ASSERT_TRUE(WaitForJackCycles(3));
    EXPECT_EQ(instrument.Count(), 2u);
}

// Connected for a moment and gone again before the next message or before the pause ends:
// seen all the same, however short the moment.
void ConnectForAMoment(const char* name)
{
    MidiSource other(name, "Instrument:Instrument");
    std::this_thread::sleep_for(milliseconds(50));
}

TEST_F(MidiFaultsTest, AnotherSourceForAMomentBetweenTwoMessagesAborts)
{
    MidiCapture& instrument = AddPort("Instrument");
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(1000)));
    PressUpdate();
    Tick();
    ConnectForAMoment("Brief Sender");
    Tick();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not send to MIDI output device");
    EXPECT_EQ(boxes[0].message, OtherSenderText("Brief Sender:out"));
    EXPECT_EQ(Status(), "Download aborted.");
    ExpectIdle();
    ASSERT_TRUE(instrument.WaitFor(2, std::chrono::seconds(5)));
    ASSERT_TRUE(WaitForJackCycles(3));
    EXPECT_EQ(instrument.Count(), 2u);
}

TEST_F(MidiFaultsTest, AnotherSourceForAMomentDuringTheCompletionPauseAborts)
{
    MidiCapture& instrument = AddPort("Instrument");
    StartApp();
    SetPause(1);
    Load(HexFile("good.hex", 0x1000, Image(8)));
    PressUpdate();
    while (Controller().State() != TransferState::STATE_IDLE)
        Tick();
    ASSERT_TRUE(Controller().Pausing());
    ConnectForAMoment("Brief Sender");
    ASSERT_TRUE(RunUntil([&] { return Status() != "Downloading..."; }, std::chrono::seconds(5)));
    EXPECT_EQ(Status(), "Download aborted.");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not send to MIDI output device");
    EXPECT_EQ(boxes[0].message, OtherSenderText("Brief Sender:out"));
    ExpectIdle();
    EXPECT_EQ(Page().UpdateButton()->GetLabel(), "&Update Firmware");
    EXPECT_TRUE(instrument.WaitFor(3, std::chrono::seconds(2)));

    // The next update is watched anew: it completes.
    boxes.clear();
    SetPause(0);
    EXPECT_TRUE(CompleteTransfer());
    EXPECT_TRUE(boxes.empty());
}

// The server stops for less than the stall bound while a message is handed over: the update
// completes, and the user hears that a message may have been lost.
TEST_F(MidiFaultsTest, ServerFallingBehindNearAMessageIsReportedAfterTheCompletion)
{
    MidiCapture& instrument = AddPort("Instrument");
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(600)));
    PressUpdate();
    Tick();
    jack.Pause();
    std::this_thread::sleep_for(milliseconds(150));
    Tick();
    std::this_thread::sleep_for(milliseconds(150));
    ASSERT_TRUE(jack.Resume());
    for (int i = 0; i < 10 && Controller().State() != TransferState::STATE_IDLE; ++i)
        Tick();
    EXPECT_EQ(Status(), "Download complete, sent 600 bytes");
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(fell_behind_boxes.size(), 1u);
    const ShownBox& box = fell_behind_boxes[0];
    EXPECT_EQ(box.caption, "The MIDI service fell behind");
    EXPECT_TRUE(box.style & wxICON_WARNING);
    EXPECT_TRUE(box.message.StartsWith("The MIDI service fell behind ")) << box.message;
    EXPECT_TRUE(
        box.message.EndsWith(" during the update: a message may have been lost. The instrument will "
                             "refuse a damaged image; if it shows an error, send the firmware again."))
        << box.message;
    ExpectIdle();
    // A synchronous server loses nothing.
    EXPECT_TRUE(instrument.WaitFor(1 + 3 + 1, std::chrono::seconds(2)));
}

// Every step the window takes while the server is stopped returns promptly; the transfer
// ends within a few seconds, and once the server goes on the next update goes through.
TEST_F(MidiFaultsTest, StoppedJackServerAbortsWithoutFreezingTheWindow)
{
    MidiCapture& instrument = AddPort("Instrument");
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(20000)));
    PressUpdate();
    Tick();
    ASSERT_TRUE(instrument.WaitFor(2, std::chrono::seconds(2)));

    jack.Pause();
    const auto stopped = steady_clock::now();
    milliseconds longest_step{0};
    while (boxes.empty() && steady_clock::now() - stopped < std::chrono::seconds(15)) {
        std::this_thread::sleep_for(milliseconds(250)); // the interval as shipped
        const auto before = steady_clock::now();
        Controller().TickNow();
        longest_step =
            std::max(longest_step, std::chrono::duration_cast<milliseconds>(steady_clock::now() - before));
    }
    const auto aborted_after = std::chrono::duration_cast<milliseconds>(steady_clock::now() - stopped);
    std::cout << "aborted " << aborted_after.count() << " ms after the server stopped; longest step "
              << longest_step.count() << " ms" << std::endl;
    EXPECT_LT(longest_step, std::chrono::seconds(1));
    EXPECT_LT(aborted_after, std::chrono::seconds(JackWatch::stall_bound_ms / 1000 + 3));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not send to MIDI output device");
    EXPECT_EQ(boxes[0].message, "The JACK server is not responding.");
    EXPECT_EQ(Status(), "Download aborted.");
    ExpectIdle();

    // Still stopped: a new update is refused at once, and so is a cancel of nothing.
    boxes.clear();
    auto before = steady_clock::now();
    PressUpdate();
    EXPECT_LT(steady_clock::now() - before, std::chrono::seconds(1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not open MIDI output device");
    EXPECT_EQ(boxes[0].message, "The JACK server is not responding.");
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);

    ASSERT_TRUE(jack.Resume());
    // What the stopped server still held of the aborted transfer comes out now.
    ASSERT_TRUE(WaitForJackCycles(3));
    instrument.Take();
    boxes.clear();
    Load(HexFile("small.hex", 0x1000, Image(600)));
    EXPECT_TRUE(CompleteTransfer());
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(instrument.WaitFor(1 + 3 + 1, std::chrono::seconds(2)));
    const std::vector<Bytes> got = Received(instrument);
    EXPECT_EQ(got.size(), 5u);
    EXPECT_EQ(got.front()[3], static_cast<unsigned char>(Command::CMD_HEADER));
    EXPECT_EQ(got.back()[3], static_cast<unsigned char>(Command::CMD_TRAILER));
}

// A cancel pressed on a stopped server (the user sees no progress) returns at once.
TEST_F(MidiFaultsTest, CancelOnAStoppedJackServerReturnsPromptly)
{
    AddPort("Instrument");
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(20000)));
    PressUpdate();
    Tick();
    jack.Pause();
    std::this_thread::sleep_for(milliseconds(JackWatch::stall_bound_ms + 500));
    const auto before = steady_clock::now();
    PressUpdate();
    Tick();
    EXPECT_LT(steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(Status(), "Download aborted.");
    EXPECT_TRUE(boxes.empty());
    ExpectIdle();
    ASSERT_TRUE(jack.Resume());
}

// The server stops as our port registers, before its connection: the open would wait for as
// long as it stays stopped. The press gives up after the bound, and says why.
TEST_F(MidiFaultsTest, ServerStoppedWhileThePortOpensIsABoundedWait)
{
    MidiCapture& instrument = AddPort("Instrument");
    StartApp();
    Load(HexFile("good.hex", 0x1000, Image(600)));
    PauseAtPortRegistration pause(jack, kMidiPortName);
    const auto before = steady_clock::now();
    PressUpdate();
    const auto took = steady_clock::now() - before;
    EXPECT_TRUE(pause.WaitForPause(milliseconds(0)));
    EXPECT_LT(took, kServiceAnswerBound + std::chrono::seconds(2));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not open MIDI output device");
    EXPECT_EQ(boxes[0].message, "The JACK server is not responding.");
    ExpectIdle();
    ASSERT_TRUE(jack.Resume());
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(instrument.Count(), 0u);
}

// The server stops once the instrument has the trailer, which a close of the port would wait
// on for as long as it stays stopped. Whether the close's step comes first or the user quits
// first, the window waits no longer than the stall bound, and says only what is known: all
// was handed over, whether the trailer left is not.
class StoppedAfterTheTrailerTest : public MidiFaultsTest
{
protected:
    void StopAfterTheTrailer()
    {
        MidiCapture& instrument = AddPort("Instrument");
        StartApp();
        Load(HexFile("good.hex", 0x1000, Image(600)));
        PressUpdate();
        for (int i = 0; i < 10 && Controller().State() != TransferState::STATE_DONE; ++i)
            Tick();
        ASSERT_EQ(Controller().State(), TransferState::STATE_DONE);
        ASSERT_TRUE(instrument.WaitFor(1 + 3 + 1, std::chrono::seconds(5)));
        jack.Pause();
    }

    // Exit (Ctrl+Q) with the server still stopped ends the program at once, output and all.
    void ExpectQuitAtOnce()
    {
        const auto quitting = steady_clock::now();
        wxTheApp->CallAfter([&] { Menu(ID_EXIT); });
        EXPECT_TRUE(RunMainLoopToItsEnd(std::chrono::seconds(10)));
        wxTheApp->OnExit(); // as the toolkit does once the main loop has ended
        const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - quitting);
        std::cout << "quitting took " << took.count() << " ms" << std::endl;
        EXPECT_LT(took, milliseconds(JackWatch::stall_bound_ms + 1000));
        EXPECT_FALSE(HasFrame());
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(jack.Resume());
    }
};

TEST_F(StoppedAfterTheTrailerTest, TheClosesStepIsBoundedAndUnconfirmed)
{
    ASSERT_NO_FATAL_FAILURE(StopAfterTheTrailer());
    const auto before = steady_clock::now();
    Controller().TickNow();
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - before);
    std::cout << "the close's step took " << took.count() << " ms" << std::endl;
    EXPECT_LT(took, milliseconds(JackWatch::stall_bound_ms + 1000));
    EXPECT_EQ(Status(), "Download not confirmed: the MIDI service stopped responding.");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "The update is not confirmed");
    EXPECT_TRUE(boxes[0].style & wxICON_WARNING);
    EXPECT_EQ(boxes[0].message,
              "The JACK server is not responding. All the messages were handed over, the last one too, but "
              "whether it reached the instrument is not known. If the instrument does not show that the "
              "update is complete, send the firmware again once the MIDI service responds.");
    EXPECT_TRUE(fell_behind_boxes.empty());
    ExpectIdle();
    boxes.clear();
    ExpectQuitAtOnce();
}

TEST_F(StoppedAfterTheTrailerTest, ExitBeforeTheClosesStepEndsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(StopAfterTheTrailer());
    ExpectQuitAtOnce();
}

// The port closed as it should, and the server stops in the pause for the instrument to
// finish: the output's client cannot be closed now, and Exit does not wait on it.
TEST_F(StoppedAfterTheTrailerTest, ExitDuringTheCompletionPauseEndsAtOnce)
{
    MidiCapture& instrument = AddPort("Instrument");
    StartApp();
    SetPause(5);
    Load(HexFile("good.hex", 0x1000, Image(600)));
    PressUpdate();
    for (int i = 0; i < 10 && !Controller().Pausing(); ++i)
        Tick();
    ASSERT_TRUE(Controller().Pausing());
    EXPECT_FALSE(Controller().PortOpen());
    ASSERT_TRUE(instrument.WaitFor(1 + 3 + 1, std::chrono::seconds(5)));
    jack.Pause();
    ExpectQuitAtOnce();
}

} // namespace
