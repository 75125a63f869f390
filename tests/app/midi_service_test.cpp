// What the window says about the MIDI service itself: a JACK server that dies or stops
// under a running update and is gone when the ports are rescanned, no service at all, and
// a port that cannot carry the update.
#include "tests/app/updater_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "app/ids.h"
#include "tests/support/scoped_env.h"
#include "midi/library_messages.h"
#include "midi/midi_output.h"
#include "transfer/transfer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Standard error of this process goes to a file while it lives.
class StderrToFile
{
public:
    explicit StderrToFile(const std::string& path) : path_(path)
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, 2);
        close(file);
    }
    ~StderrToFile()
    {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }
    std::string Text()
    {
        std::fflush(stderr);
        return ReadFileText(path_);
    }

private:
    std::string path_;
    int saved_;
};

// Words the MIDI libraries print themselves when no service runs, or one dies.
const char* const kLibraryWords[] = {"ALSA lib", "JACK server not running", "jack server is not running",
                                     "Cannot connect to server", "Cannot read socket"};

bool SaysLibraryWords(const std::string& text)
{
    for (const char* words : kLibraryWords)
        if (text.find(words) != std::string::npos)
            return true;
    return false;
}

class MidiServiceTest : public UpdaterTest
{
protected:
    wxString Field1() { return Frame().GetStatusBar()->GetStatusText(1); }
};

// The server dies, or stops, mid-update under the real timer. The library takes messages
// on meanwhile; the window counts only those that reached the service, and the libraries
// keep their words about it to themselves.
TEST_F(MidiServiceTest, ServerLostMidUpdateCountsWhatWentOutAndRescanListsNothingOfIt)
{
    auto update_and_lose = [&](MidiCapture& instrument, const std::function<void()>& lose,
                               const char* message) {
        boxes.clear();
        StderrToFile err(dir.File("stderr.txt"));
        PressUpdate();
        ASSERT_TRUE(RunUntil([&] { return instrument.Count() >= 9; }, seconds(5)));
        lose();
        ASSERT_TRUE(RunUntil([&] { return Controller().State() == TransferState::STATE_IDLE; }, seconds(10)));
        const size_t received = instrument.Count();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Could not send to MIDI output device");
        EXPECT_EQ(boxes[0].message, message);
        EXPECT_EQ(Status(), "Download aborted.");
        // The service may die holding the last message it took before the port read it:
        // the window counts what it handed over, one more than arrived at most.
        const wxString field = Field1();
        EXPECT_TRUE(field == wxString::Format("Stopped after %zu of 18 messages", received) ||
                    field == wxString::Format("Stopped after %zu of 18 messages", received + 1))
            << field << " with " << received << " received";
        EXPECT_FALSE(SaysLibraryWords(err.Text())) << err.Text();
    };
    MidiCapture& instrument = AddPort("Instrument");
    StartApp();
    Menu(ID_INTERVAL_FIRST);                                                    // 150 ms
    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(4096, 0x21))); // 18 messages
    {
        SCOPED_TRACE("killed");
        update_and_lose(
            instrument, [&] { jack.Kill(); }, "The JACK server has stopped.");
    }
    ports.clear();
    // A rescan lists nothing of a server that is gone, though its last graph can be read.
    Choose(ID_RESCAN_PORTS);
    EXPECT_EQ(PortLabels(), std::vector<std::string>{"(No devices found)"});
    EXPECT_EQ(Status(), "MIDI port \"Instrument:Instrument\" is gone; no MIDI port is found.");
    Choose(ID_RESCAN_PORTS);
    EXPECT_EQ(Status(), "No MIDI port is found.");

    // Once a server runs again, a rescan meets it. A stop is seen only after the stall
    // bound, a second of messages later.
    SCOPED_TRACE("stopped");
    JackServer restarted;
    ASSERT_TRUE(restarted.Start({"-r", "48000", "-p", "1024"}));
    MidiCapture& again = AddPort("Again");
    Choose(ID_RESCAN_PORTS);
    ASSERT_EQ(PortLabels(), std::vector<std::string>{"Again:Again"});
    update_and_lose(
        again, [&] { restarted.Pause(); }, "The JACK server is not responding.");
    ASSERT_TRUE(restarted.Resume());
    ports.clear();
}

// With no service at all the window says so in one box when an update is asked for; the
// libraries' own words go to standard error only when the environment asks for them.
TEST_F(MidiServiceTest, NoServiceIsOurLineAndTheLibrariesSpeakOnlyWhenAsked)
{
    jack.Stop();
    ScopedEnv quiet(kMidiVerboseVariable, "");
    {
        StderrToFile err(dir.File("start.txt"));
        StartApp();
        EXPECT_FALSE(SaysLibraryWords(err.Text())) << err.Text();
    }
    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(8, 1)));
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not open MIDI output device");
    EXPECT_EQ(boxes[0].message, kNoMidiServiceText);

    ScopedEnv verbose(kMidiVerboseVariable, "1");
    StderrToFile err(dir.File("rescan.txt"));
    Choose(ID_RESCAN_PORTS);
    EXPECT_EQ(Status(), "No MIDI port is found.");
    EXPECT_TRUE(SaysLibraryWords(err.Text())) << err.Text();
}

// a2jmidid's ports are named "a2j:<ALSA client> [<number>] (playback): <ALSA port>".
TEST_F(MidiServiceTest, BridgeThatDropsLongMessagesIsRefusedWithWhatToDo)
{
    ports.push_back(std::make_unique<MidiCapture>("Tarvin [20] (playback): Tarvin MIDI 1", "a2j"));
    MidiCapture& bridge = *ports.back();
    StartApp();
    ASSERT_EQ(PortLabels(), std::vector<std::string>{"a2j:Tarvin [20] (playback): Tarvin MIDI 1"});
    Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(8, 1)));
    PressUpdate();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not open MIDI output device");
    EXPECT_EQ(boxes[0].message,
              "\"a2j:Tarvin [20] (playback): Tarvin MIDI 1\" is a port of the JACK-to-ALSA MIDI bridge "
              "(a2jmidid), which drops every message longer than 16 bytes: the firmware would never reach "
              "the instrument. Choose the instrument's ALSA port instead, or start JACK with its ALSA MIDI "
              "back end (jackd -X seq) and choose the port it makes.");
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    EXPECT_FALSE(Controller().PortOpen());
    ASSERT_TRUE(WaitForJackCycles(3));
    EXPECT_EQ(bridge.Count(), 0u);
}

} // namespace
