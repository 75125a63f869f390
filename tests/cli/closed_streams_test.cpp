// tarvin-send and the emulated instrument started with standard streams closed, as a
// shell's `<&-`, `>&-` and `2>&-` leave them: whatever they open next must not take
// descriptor 0, 1 or 2 and receive their console output. And tarvin-send with a standard
// output that takes nothing, or whose reader goes.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/fifo.h"
#include "tests/support/files.h"
#include "tests/support/hex_text.h"
#include "tests/support/instrument_process.h"
#include "tests/support/jack_server.h"

using std::chrono::seconds;

TEST(ClosedStreams, SendDeliversAndTheInstrumentsConsoleStaysOutOfItsFiles)
{
    JackServer jack;
    ASSERT_TRUE(jack.Start());
    TempDir dir;
    std::vector<unsigned char> image(600);
    for (size_t k = 0; k < image.size(); ++k)
        image[k] = static_cast<unsigned char>(k * 11 + 3);
    const std::string hex = dir.File("image.hex");
    const std::string text = HexFileText("", image);
    ASSERT_TRUE(WriteFileBytes(hex, std::vector<unsigned char>(text.begin(), text.end())));

    // The gaps file is the first thing the instrument opens: it would become its output.
    const struct
    {
        const char* shell;
        std::vector<int> send_closed;
    } cases[] = {{"<&- >&-", {0, 1}}, {"<&- >&- 2>&-", {0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shell);
        const std::string received = dir.File("received.bin");
        const std::string gaps = dir.File("gaps.txt");
        InstrumentProcess instrument;
        instrument.Process().CloseStandardStreams({1});
        ASSERT_TRUE(instrument.Start({"--timeout", "30", "--output", received, "--gaps", gaps}));

        ChildProcess send;
        send.CloseStandardStreams(c.send_closed);
        ASSERT_TRUE(send.Start(TARVIN_SEND,
                               {"send", hex, "--port", "Tarvin", "--packet", "128", "--interval", "150",
                                "--completion-pause", "0"},
                               true));
        EXPECT_EQ(send.WaitExit(seconds(30)), 0) << send.ErrorOutput();
        EXPECT_EQ(instrument.WaitExit(seconds(10)), 0);

        // What the engine sends: bytes 4 and 5 carry the length.
        std::vector<unsigned char> sent = image;
        sent[4] = static_cast<unsigned char>(image.size() >> 8);
        sent[5] = static_cast<unsigned char>(image.size());
        EXPECT_EQ(ReadFileBytes(received), sent);
        // A gap a line, one per data message, numbers only.
        std::istringstream lines(ReadFileText(gaps));
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count)
            EXPECT_EQ(line.find_first_not_of("0123456789.e-+"), std::string::npos) << line;
        EXPECT_EQ(count, 5) << ReadFileText(gaps);
    }
}

// Standard output that can no longer be written is the report's loss, never the transfer's:
// a send goes on to its end, the instrument gets the whole image, and the end says what was lost.
class CliUnwrittenReport : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(jack_.Start());
        std::vector<unsigned char> image(2000);
        for (size_t k = 0; k < image.size(); ++k)
            image[k] = static_cast<unsigned char>(k * 7 + 5);
        const std::string text = HexFileText("", image);
        ASSERT_TRUE(WriteFileBytes(hex_, std::vector<unsigned char>(text.begin(), text.end())));
    }

    // tarvin-send sending hex_ with its standard output to `target` (a shell's word).
    void StartSend(ChildProcess& send, const std::string& target, const std::vector<std::string>& more = {})
    {
        std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >" + target, TARVIN_SEND, "send", hex_};
        for (const char* option :
             {"--port", "Tarvin", "--packet", "64", "--interval", "150", "--completion-pause", "0"})
            args.push_back(option);
        args.insert(args.end(), more.begin(), more.end());
        ASSERT_TRUE(send.Start("sh", args, true));
    }

    // Delivered, and the report said lost: 8; or 5 when the server's log shows it fell behind.
    void ExpectDeliveredAndLost(ChildProcess& send, InstrumentProcess& instrument)
    {
        const std::optional<int> status = send.WaitExit(seconds(60));
        ASSERT_TRUE(status.has_value());
        const bool fell_behind = *status == 5 && jack_.Log().find("XRun") != std::string::npos;
        EXPECT_TRUE(*status == 8 || fell_behind) << *status << send.ErrorOutput();
        const std::string line = fell_behind
                                     ? "tarvin-send: cannot write standard output: the write failed\n"
                                     : "tarvin-send: cannot write standard output: the write failed; the "
                                       "transfer was delivered\n";
        const std::string err = send.ErrorOutput();
        EXPECT_EQ(err.size() - err.rfind(line), line.size()) << err;
        EXPECT_EQ(instrument.WaitExit(seconds(10)), 0) << instrument.Output();
        ASSERT_EQ(instrument.Verdicts().size(), 1u) << instrument.Output();
        EXPECT_EQ(instrument.Verdicts()[0].rfind("PASS: received 2000 bytes", 0), 0u) << instrument.Output();
    }

    JackServer jack_;
    TempDir dir_;
    const std::string hex_ = dir_.File("image.hex");
};

TEST_F(CliUnwrittenReport, SendOnAFullDiskDeliversAndSaysTheLoss)
{
    for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--json"}}) {
        SCOPED_TRACE(more.empty() ? "text" : "json");
        InstrumentProcess instrument;
        ASSERT_TRUE(instrument.Start());
        ChildProcess send;
        StartSend(send, "/dev/full", more);
        ExpectDeliveredAndLost(send, instrument);
    }
}

// A reader that goes away mid-image (`| head -n 2`) would end the program by SIGPIPE.
TEST_F(CliUnwrittenReport, SendGoesOnToItsEndWhenItsReaderGoes)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start());
    const std::string fifo = dir_.File("report");
    ASSERT_TRUE(MakeFifo(fifo));
    // Open before the send, so that its open for writing finds a reader at once; not
    // inherited, or the send would be a reader of its own.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ChildProcess send;
    StartSend(send, "'" + fifo + "'");
    // Read until the transfer has begun, then go.
    std::string read;
    const auto deadline = std::chrono::steady_clock::now() + seconds(30);
    while (read.find("Message 1 of") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        char buffer[256];
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        if (n > 0)
            read.append(buffer, size_t(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(reader);
    ASSERT_NE(read.find("Message 1 of"), std::string::npos) << read << send.ErrorOutput();
    ExpectDeliveredAndLost(send, instrument);
}

TEST_F(CliUnwrittenReport, ListOnAFullDiskSaysTheLoss)
{
    InstrumentProcess instrument;
    ASSERT_TRUE(instrument.Start({"--timeout", "30"}));
    ChildProcess list;
    ASSERT_TRUE(list.Start("sh", {"-c", "exec \"$0\" \"$@\" >/dev/full", TARVIN_SEND, "list"}, true));
    EXPECT_EQ(list.WaitExit(seconds(30)), 8);
    EXPECT_EQ(list.ErrorOutput(), "tarvin-send: cannot write standard output: the write failed\n");
}
