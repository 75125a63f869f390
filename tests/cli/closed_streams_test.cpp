// tarvin-send and the emulated instrument started with standard streams closed, as a
// shell's `<&-`, `>&-` and `2>&-` leave them: whatever they open next must not take
// descriptor 0, 1 or 2 and receive their console output.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/child_process.h"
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
