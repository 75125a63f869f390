// A file dragged from a file manager and dropped on the window, as the user drops one: a
// real drag on the X server (XDND), by a pointer that xdotool moves.

#include "tests/e2e/installed_updater.h"

using namespace std::chrono_literals;

#ifdef TARVIN_DRAG_SOURCE

// Dropped on the window's lines, not on a control of its own, the file is loaded as File >
// Open loads one, and it is the one sent.
TEST_F(UpdaterE2eTest, AFileDroppedOnTheWindowIsLoadedAndSent)
{
    ASSERT_TRUE(jack.Start());
    ASSERT_TRUE(instrument.Start({"--transfers", "2", "--timeout", "60", "--output", received}));
    const Bytes file_bytes = CountingBytes(512, 0x21, 5);
    const std::string file = tree.Write("dropped image \xC3\xBC.hex", HexFileText("", file_bytes));
    ASSERT_TRUE(StartUpdater());
    ChildProcess source;
    ASSERT_TRUE(source.Start(TARVIN_DRAG_SOURCE, {file}));
    const auto source_window = FindWindow("Drag source", 10s);
    ASSERT_TRUE(source_window);

    ASSERT_TRUE(RunTool("xdotool", {"mousemove", "--window", *source_window, "75", "50", "mousedown", "1"}));
    ASSERT_TRUE(source.WaitForOutput("dragging\n", 10s)) << source.Output();
    // Over the file line, until the window has said it takes the file: only then does
    // letting go drop it.
    bool accepted = false;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (int step = 0; !accepted && std::chrono::steady_clock::now() < deadline; ++step) {
        RunTool("xdotool", {"mousemove", "--window", Window(), std::to_string(150 + step % 40), "40"});
        accepted = source.WaitForOutput("accepted\n", 100ms);
    }
    RunTool("xdotool", {"mouseup", "1"});
    ASSERT_TRUE(accepted) << "the window never took the dragged file: " << source.Output();
    ASSERT_TRUE(source.WaitForOutput("dropped\n", 10s)) << source.Output();
    ASSERT_TRUE(WaitForUpdaterOutput("Loaded 512 bytes.", 10s)) << UpdaterOutput();

    ASSERT_TRUE(Press({"ctrl+u"}));
    const std::vector<std::string> verdicts = WaitForVerdicts(1, 20s);
    ASSERT_EQ(verdicts.size(), 1u) << instrument.Output();
    EXPECT_EQ(verdicts[0].rfind("PASS: received 512 bytes in 2 data messages", 0), 0u) << verdicts[0];
    Bytes expected = file_bytes;
    expected[4] = 0x02; // the length, 0x0200, in place of bytes 4 and 5
    expected[5] = 0x00;
    EXPECT_EQ(ReadFileBytes(received), expected);
    EXPECT_EQ(QuitUpdater(), 0);
}

#endif
