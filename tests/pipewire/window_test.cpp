// The installed updater's window on a private PipeWire daemon, driven by real key presses:
// an update through PipeWire's JACK library arrives whole, and one the daemon stalled in is
// not left as a plain "Download complete".

#include <thread>

#include "tests/e2e/installed_updater.h"
#include "tests/support/pipewire_server.h"

using namespace std::chrono_literals;

static const char kPipeWireSignature[] = "ORVANE-TARVIN-01 PipeWire test image";
static const char kFellBehindBox[] = "The MIDI service fell behind";

class PipeWireWindow : public UpdaterE2eTest
{
protected:
    void SetUp() override { ASSERT_TRUE(pipewire.Start()); }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "PipeWire's log:\n"
                      << pipewire.Log() << "\nthe updater's output:\n"
                      << UpdaterOutput();
    }

    PipeWireServer pipewire;
};

TEST_F(PipeWireWindow, CtrlUDeliversTheDefaultFile)
{
    const Bytes file_bytes = CountingBytes(1024, 0x03, 7);
    ASSERT_TRUE(
        instrument.Start({"--transfers", "2", "--timeout", "60", "--output", received, "--min-gap", "50"}));
    InstallFirmware(HexFileText(kPipeWireSignature, file_bytes));
    ASSERT_TRUE(StartUpdater());
    ASSERT_TRUE(Press({"ctrl+u"}));

    const std::vector<std::string> verdicts = WaitForVerdicts(1, 20s);
    ASSERT_EQ(verdicts.size(), 1u) << instrument.Output();
    EXPECT_EQ(verdicts[0].rfind("PASS: received 1024 bytes in 4 data messages, checksum 0x0240,", 0), 0u)
        << verdicts[0];
    Bytes expected = file_bytes;
    expected[4] = 0x04;
    expected[5] = 0x00;
    EXPECT_EQ(ReadFileBytes(received), expected);
    // The outcome comes after the 5-second pause; a clean one brings no box.
    EXPECT_EQ(FindWindow(kFellBehindBox, 8s), std::nullopt);
    EXPECT_EQ(QuitUpdater(), 0);
}

TEST_F(PipeWireWindow, AStallOfTheDaemonMidUpdateIsReported)
{
    ASSERT_TRUE(instrument.Start({"--transfers", "2", "--timeout", "60", "--idle-timeout", "2"}));
    InstallFirmware(HexFileText(kPipeWireSignature, CountingBytes(2048, 0x05, 3)));
    ASSERT_TRUE(StartUpdater());
    ASSERT_TRUE(Press({"ctrl+u"}));
    // The header has arrived; the first data message is due 250 ms later, inside the stall.
    ASSERT_TRUE(instrument.Process().WaitForOutput("info: header:", 10s)) << instrument.Output();
    pipewire.Pause();
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(pipewire.Resume());

    const auto box = FindWindow(kFellBehindBox, 30s);
    ASSERT_TRUE(box) << "no box says the service fell behind; the instrument says:\n" << instrument.Output();
    EXPECT_TRUE(PressKeys(*box, {"Return"}));
    std::cout << "the instrument says " << testing::PrintToString(instrument.Verdicts()) << std::endl;
    EXPECT_EQ(QuitUpdater(), 0);
}
