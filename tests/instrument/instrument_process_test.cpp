// The instrument program itself, fed over a private JACK server.

#include <RtMidi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/instrument/wire_text.h"
#include "tests/support/files.h"
#include "tests/support/instrument_process.h"
#include "tests/support/jack_server.h"

using std::chrono::milliseconds;
using std::chrono::seconds;

// Runs the built instrument as a child process and checks its exit status, verdict lines and
// output files. The fixture's SetUp starts the JACK server, a test starts the instrument with its
// options, and Send then looks up the instrument's port and plays messages to it, so Start has to
// come before Send. The tests expect status 0 when the transfer passes, 1 when one fails, 2 when
// no header comes and 3 for an unknown option. The last test needs no server and reads the two
// output streams instead.
class InstrumentOverJack : public testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a server;
    // TearDown still runs.
    void SetUp() override { ASSERT_TRUE(jack_.Start()); }

    void TearDown() override
    {
        // Empty when a test never sent, as in GivesUpWhenNoHeaderComes.
        if (out_) {
            // Destroying the sender right after a send can crash the MIDI library.
            out_->closePort();
            std::this_thread::sleep_for(milliseconds(100));
            out_.reset();
        }
    }

    // Opens a sender on the instrument's port and sends each message, paced.
    void Send(const std::vector<std::vector<unsigned char>>& messages)
    {
        // Called once per test: a second call would replace the sender here and destroy the
        // earlier one without the pause that TearDown gives it.
        out_ = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "Tarvin Test Sender");
        // The port count is one past the last valid index, so it stands for "not found" until a
        // name matches.
        unsigned port = out_->getPortCount();
        for (unsigned i = 0; i < out_->getPortCount(); ++i) {
            if (out_->getPortName(i) == instrument_.JackPortName())
                port = i;
        }
        // A failed ASSERT returns from Send only; the calling test carries on and then fails on
        // the exit status or the verdicts.
        ASSERT_LT(port, out_->getPortCount()) << "no port " << instrument_.JackPortName();
        out_->openPort(port, "out");
        for (const auto& m : messages) {
            out_->sendMessage(&m);
            // The pause also follows the last message, and it sets the gaps that the instrument
            // measures.
            std::this_thread::sleep_for(milliseconds(50));
        }
    }

    // Declared first and so destroyed last: the server outlives the instrument and the sender that
    // use it.
    JackServer jack_;
    InstrumentProcess instrument_;
    std::unique_ptr<RtMidiOut> out_;
    TempDir dir_;
};

TEST_F(InstrumentOverJack, ReceivesTheWorkedExample)
{
    const std::string image = dir_.File("image.bin");
    ASSERT_TRUE(instrument_.Start({"--output", image, "--timeout", "30"}));
    Send({kExampleHeader, kExampleData, kExampleTrailer});

    const std::optional<int> status = instrument_.WaitExit(seconds(10));
    ASSERT_TRUE(status) << instrument_.Output();
    EXPECT_EQ(*status, 0) << instrument_.Output();
    const std::vector<std::string> verdicts = instrument_.Verdicts();
    ASSERT_EQ(verdicts.size(), 1u) << instrument_.Output();
    // Only the start of the line is compared, since the gaps after it are real times and differ
    // from run to run.
    EXPECT_EQ(
        verdicts[0].rfind("PASS: received 8 bytes in 1 data messages, checksum 0xFFDE, gaps ms min ", 0), 0u)
        << verdicts[0];
    EXPECT_EQ(ReadFileBytes(image), kExampleImage);
}

TEST_F(InstrumentOverJack, TransferCutShortFailsAfterTheIdleTimeout)
{
    const std::string image = dir_.File("image.bin");
    ASSERT_TRUE(instrument_.Start({"--output", image, "--idle-timeout", "1", "--port", "Bootloader Two"}));
    EXPECT_EQ(instrument_.JackPortName(), "Bootloader Two:Bootloader Two");
    Send({kExampleHeader, kExampleData});

    const std::optional<int> status = instrument_.WaitExit(seconds(10));
    ASSERT_TRUE(status) << instrument_.Output();
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(instrument_.Verdicts(),
              std::vector<std::string>{"FAIL: no trailer after 1 data messages (8 bytes)"});
    // The file cannot be opened: a failed transfer leaves no image behind.
    EXPECT_FALSE(std::ifstream(image).good());
}

// As after a cancel and a fresh start: the cut-short transfer fails, the next passes,
// and the run as a whole fails.
TEST_F(InstrumentOverJack, JudgesEachOfSeveralTransfers)
{
    const std::string image = dir_.File("image.bin");
    const std::string gaps = dir_.File("gaps.txt");
    ASSERT_TRUE(instrument_.Start({"--transfers", "2", "--output", image, "--gaps", gaps}));
    // The second header arrives while the first transfer still waits for its trailer, and that
    // ends the first one.
    Send({kExampleHeader, kExampleData, kExampleHeader, kExampleData, kExampleTrailer});

    const std::optional<int> status = instrument_.WaitExit(seconds(10));
    ASSERT_TRUE(status) << instrument_.Output();
    EXPECT_EQ(*status, 1);
    const std::vector<std::string> verdicts = instrument_.Verdicts();
    ASSERT_EQ(verdicts.size(), 2u) << instrument_.Output();
    EXPECT_EQ(verdicts[0], "FAIL: no trailer after 1 data messages (8 bytes)");
    EXPECT_EQ(verdicts[1].rfind("PASS: received 8 bytes in 1 data messages, checksum 0xFFDE", 0), 0u)
        << verdicts[1];
    EXPECT_EQ(ReadFileBytes(image), kExampleImage);

    // One header-to-data gap per transfer, each about the 50 ms pacing.
    std::istringstream lines(ReadFileText(gaps));
    int count = 0;
    // Reading stops at the end of the text or at the first word that is not a number. The bound is
    // far below 50 ms to leave room for scheduling.
    for (double ms; lines >> ms; ++count)
        EXPECT_GT(ms, 10.0);
    // Five messages have four intervals between them, but those before the second header and
    // before the trailer are not counted.
    EXPECT_EQ(count, 2);
}

TEST_F(InstrumentOverJack, ServerDeathMidTransferEndsInFail)
{
    ASSERT_TRUE(instrument_.Start({"--idle-timeout", "1"}));
    Send({kExampleHeader, kExampleData});
    // Send has already waited 50 ms after the data message, so the verdict can still count its 8
    // bytes.
    jack_.Kill();
    EXPECT_FALSE(jack_.Running());

    const std::optional<int> status = instrument_.WaitExit(seconds(10));
    ASSERT_TRUE(status) << instrument_.Output();
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(instrument_.Verdicts(),
              std::vector<std::string>{"FAIL: no trailer after 1 data messages (8 bytes)"});
    // The MIDI libraries' words about the lost server stay unsaid.
    EXPECT_EQ(instrument_.Output().find("Cannot read socket"), std::string::npos) << instrument_.Output();
}

TEST_F(InstrumentOverJack, GivesUpWhenNoHeaderComes)
{
    ASSERT_TRUE(instrument_.Start({"--timeout", "1"}));
    const std::optional<int> status = instrument_.WaitExit(seconds(10));
    ASSERT_TRUE(status) << instrument_.Output();
    // Status 2 keeps a run that never saw a header apart from a failed transfer, which gives 1 and
    // a verdict line.
    EXPECT_EQ(*status, 2);
    EXPECT_NE(instrument_.Output().find("TIMEOUT: no header within 1 s; judged 0 of 1 transfer(s)"),
              std::string::npos)
        << instrument_.Output();
    EXPECT_TRUE(instrument_.Verdicts().empty());
}

// Asked for, the usage is the answer: on standard output, with success. A wrong option
// still gets it on standard error.
TEST(InstrumentProgram, HelpGoesToStandardOutput)
{
    const struct
    {
        const char* arg;
        int status;
        bool on_stdout;
    } cases[] = {{"--help", 0, true}, {"-h", 0, true}, {"--no-such-option", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        ChildProcess instrument;
        ASSERT_TRUE(instrument.Start(TARVIN_INSTRUMENT, {c.arg}, true));
        EXPECT_EQ(instrument.WaitExit(seconds(10)), c.status);
        const std::string usage = c.on_stdout ? instrument.Output() : instrument.ErrorOutput();
        // The stream that should stay silent, checked to be empty below, so usage text printed on
        // both streams would fail.
        const std::string other = c.on_stdout ? instrument.ErrorOutput() : instrument.Output();
        EXPECT_EQ(usage.rfind("usage: tarvin-instrument ", 0), 0u) << usage;
        EXPECT_NE(usage.find("tarvin-instrument --help"), std::string::npos) << usage;
        EXPECT_EQ(other, "");
    }
}
