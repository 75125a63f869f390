// The updater as a user meets it: its own process, its window, real keys and clicks,
// the emulated instrument judging what arrives over JACK.

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "tests/e2e/installed_updater.h"
#include "tests/support/midi_capture.h"
#include "transfer/packet.h"

using namespace std::chrono_literals;

static const char kSignature[] = "ORVANE-TARVIN-01 End-to-end test image";

// The number in "... after N data messages" of the instrument's incomplete-transfer verdict.
static int DataMessagesBeforeCut(const std::string& verdict)
{
    const std::string marker = "no trailer after ";
    const size_t at = verdict.find(marker);
    return at == std::string::npos ? -1 : std::atoi(verdict.c_str() + at + marker.size());
}

static double MedianGapMs(const std::string& verdict)
{
    const size_t at = verdict.find("median ");
    return at == std::string::npos ? -1 : std::atof(verdict.c_str() + at + 7);
}

TEST_F(UpdaterE2eTest, CtrlUSendsTheDefaultFileAndTheWindowShowsTheProgress)
{
    // 03 0A 11 18 1F 26 2D 34 ...: 64 records, 4 data messages of 256 bytes.
    const Bytes file_bytes = CountingBytes(1024, 0x03, 7);
    ASSERT_TRUE(jack.Start());
    ASSERT_TRUE(instrument.Start({"--transfers", "2", "--timeout", "60", "--output", received}));
    InstallFirmware(HexFileText(kSignature, file_bytes));
    ASSERT_TRUE(StartUpdater());

    const auto before = Screenshot(Window(), ScreenshotPath("before-update.png"));
    ASSERT_TRUE(Press({"ctrl+u"}));

    const std::vector<std::string> verdicts = WaitForVerdicts(1, 20s);
    ASSERT_EQ(verdicts.size(), 1u) << instrument.Output();
    EXPECT_EQ(verdicts[0].rfind("PASS: received 1024 bytes in 4 data messages, checksum 0x0240,", 0), 0u)
        << verdicts[0];
    // The file's bytes, with the length (0x0400) in place of bytes 4 and 5.
    Bytes expected = file_bytes;
    expected[4] = 0x04;
    expected[5] = 0x00;
    EXPECT_EQ(ReadFileBytes(received), expected);

    // 64 data records and the end-of-file record; the bytes sent add up to 0x1FDBF, whose
    // complement ends in 0x0240 (576).
    const std::vector<std::string> diagnostics{"Read  65 lines.",    "Wrote  1024 bytes.",
                                               "Loaded 1024 bytes.", "Checksum 576 bytes.",
                                               "Firmware Header:",   "Firmware Trailer:"};
    EXPECT_EQ(LinesAmong(UpdaterOutput(), diagnostics), diagnostics) << UpdaterOutput();

    // One interval after the trailer the window pauses for 5 s, then shows the outcome.
    std::this_thread::sleep_for(6500ms);
    // A loaded machine makes the server fall behind now and then, which the window rightly
    // reports in a box over it; it is answered, and must have had a cause.
    if (const auto box = FindWindow("The MIDI service fell behind", 0ms)) {
        EXPECT_TRUE(jack.Log().find("XRun") != std::string::npos) << jack.Log();
        EXPECT_TRUE(PressKeys(*box, {"Return"}));
        EXPECT_TRUE(WaitForWindowGone("The MIDI service fell behind", 10s));
    }
    const auto after = Screenshot(Window(), ScreenshotPath("after-update.png"));
    ASSERT_TRUE(before && after);
    const auto empty_bar = UniformProgressBar(*before);
    const auto full_bar = UniformProgressBar(*after);
    ASSERT_TRUE(empty_bar && full_bar) << "the progress bar is not empty before or not full after the update";
    EXPECT_NE(*empty_bar, *full_bar);

    EXPECT_EQ(QuitUpdater(), 0);
}

// With the JACK server stopped the listing of the ports never ends; Ctrl+Q still ends the
// updater within about a second, with status 0, though a thread of it is left inside the
// JACK library.
TEST_F(UpdaterE2eTest, CtrlQWithTheServerStoppedEndsWithinASecond)
{
    ASSERT_TRUE(jack.Start());
    InstallFirmware(HexFileText(kSignature, CountingBytes(256, 0x01, 1)));
    jack.Pause();
    ASSERT_TRUE(StartUpdater());
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_EQ(QuitUpdater(), 0) << UpdaterOutput();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    EXPECT_LT(took, 1500ms) << took.count() << " ms";
    EXPECT_TRUE(jack.Resume());
}

// The server stops the moment the instrument has the trailer, before the port's close, which
// would wait on it for as long as it stays stopped. The instrument is a port of this test's
// own, so that the server stops within the trailer's cycle. The updater ends with its clients
// left to the stopped server: a synchronous one would wait on them long after it goes on.
class StoppedAfterTheTrailerE2eTest : public UpdaterE2eTest
{
protected:
    // Starts the updater on `instrument` and an update with Ctrl+U; returns once the server
    // has stopped.
    void StopAfterTheTrailer(MidiCapture& instrument)
    {
        instrument.OnMessage([&](const std::vector<unsigned char>& message) {
            if (message.size() < 4 || message[3] != static_cast<unsigned char>(Command::CMD_TRAILER))
                return;
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_)
                return;
            jack.Pause();
            stopped_ = std::chrono::steady_clock::now();
            seen_.notify_all();
        });
        InstallFirmware(HexFileText(kSignature, CountingBytes(512, 0x05, 13)));
        ASSERT_TRUE(StartUpdater());
        ASSERT_TRUE(Press({"ctrl+u"}));
        std::unique_lock<std::mutex> lock(mutex_);
        ASSERT_TRUE(seen_.wait_for(lock, 20s, [&] { return stopped_.has_value(); })) << UpdaterOutput();
    }

    std::chrono::milliseconds SinceTheStop() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     *stopped_);
    }

private:
    std::mutex mutex_;
    std::condition_variable seen_;
    std::optional<std::chrono::steady_clock::time_point> stopped_;
};

// The window tells within the stall bound that the update is not confirmed, and answers
// the keyboard: Return closes the box, Ctrl+Q ends the program at once.
TEST_F(StoppedAfterTheTrailerE2eTest, TheWindowSaysTheUpdateIsNotConfirmed)
{
    ASSERT_TRUE(jack.Start({}, 10s, JackServer::LateClients::Drop));
    MidiCapture instrument("Tarvin Bootloader");
    ASSERT_NO_FATAL_FAILURE(StopAfterTheTrailer(instrument));
    const auto box = FindWindow("The update is not confirmed", 10s);
    ASSERT_TRUE(box) << UpdaterOutput();
    const auto shown = SinceTheStop();
    std::cout << "the box came " << shown.count() << " ms after the server stopped" << std::endl;
    EXPECT_LT(shown, 2500ms);
    EXPECT_TRUE(PressKeys(*box, {"Return"}));
    for (int i = 0; i < 100 && WindowShown("The update is not confirmed"); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(WindowShown("The update is not confirmed"));
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_EQ(QuitUpdater(), 0) << UpdaterOutput();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    EXPECT_LT(took, 1500ms) << took.count() << " ms";
    EXPECT_TRUE(jack.Resume());
}

// Ctrl+Q before the close's step: the updater ends within about a second of the stop.
TEST_F(StoppedAfterTheTrailerE2eTest, CtrlQEndsTheUpdaterWithinTheBound)
{
    ASSERT_TRUE(jack.Start({}, 10s, JackServer::LateClients::Drop));
    MidiCapture instrument("Tarvin Bootloader");
    ASSERT_NO_FATAL_FAILURE(StopAfterTheTrailer(instrument));
    EXPECT_EQ(QuitUpdater(), 0) << UpdaterOutput();
    const auto took = SinceTheStop();
    std::cout << "the updater ended " << took.count() << " ms after the server stopped" << std::endl;
    EXPECT_LT(took, 2500ms);
    EXPECT_FALSE(WindowShown("The update is not confirmed"));
    EXPECT_TRUE(jack.Resume());
}

TEST_F(UpdaterE2eTest, AClickDuringTheCompletionPauseStartsNoSecondTransfer)
{
    // 05 12 1F 2C ...: 32 records, 8 data messages of 64 bytes once the Timing menu says so.
    const Bytes file_bytes = CountingBytes(512, 0x05, 13);
    ASSERT_TRUE(jack.Start());
    ASSERT_TRUE(instrument.Start({"--transfers", "3", "--timeout", "60", "--output", received}));
    InstallFirmware(HexFileText(kSignature, file_bytes));
    ASSERT_TRUE(StartUpdater());
    // Before any menu opens over it: how the window looks again once the pause is over.
    const auto idle = Screenshot(Window());
    ASSERT_TRUE(idle);
    const std::vector<unsigned char> exit_enabled = ExitButtonRows(*idle);
    ASSERT_FALSE(exit_enabled.empty());

    // The fastest settings, chosen from the keyboard: Home is "  64 bytes  (Quarter)" (the
    // heading above it cannot be chosen), two up from the end "150 ms  (Fast)".
    ASSERT_TRUE(Press({"alt+t", "Home", "Return"}));
    ASSERT_TRUE(Press({"alt+t", "End", "Up", "Up", "Return"}));

    // On a loaded machine the menu may still be closing and take the click; a click that
    // started nothing is safe to repeat.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        ASSERT_TRUE(ClickUpdateButton());
        started = WaitForUpdaterOutput("Firmware Header:", 3s);
    }
    ASSERT_TRUE(started) << UpdaterOutput();
    std::vector<std::string> verdicts = WaitForVerdicts(1, 20s);
    ASSERT_EQ(verdicts.size(), 1u) << instrument.Output();
    EXPECT_EQ(verdicts[0].rfind("PASS: received 512 bytes in 8 data messages, checksum 0x017C,", 0), 0u)
        << verdicts[0];
    EXPECT_LT(MedianGapMs(verdicts[0]), 220) << "not the 150 ms interval: " << verdicts[0];

    // The trailer is in: the completion step blocks the window for 5 s from the next tick.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(ClickUpdateButton());
    ASSERT_TRUE(WaitForPicture(
        Window(), [&](const Picture& window) { return ExitButtonRows(window) == exit_enabled; }, 20s))
        << "the window did not come back to its idle form after the pause";
    EXPECT_EQ(instrument.Verdicts().size(), 1u);
    EXPECT_EQ(CountLines(UpdaterOutput(), "Firmware Header:"), 1u)
        << "the click in the pause started a transfer";

    // The same click once the window is idle again does start one.
    ASSERT_TRUE(ClickUpdateButton());
    verdicts = WaitForVerdicts(2, 20s);
    ASSERT_EQ(verdicts.size(), 2u) << instrument.Output();
    EXPECT_EQ(verdicts[1].rfind("PASS: received 512 bytes in 8 data messages, checksum 0x017C,", 0), 0u)
        << verdicts[1];
    Bytes expected = file_bytes;
    expected[4] = 0x02;
    expected[5] = 0x00;
    EXPECT_EQ(ReadFileBytes(received), expected);
}

TEST_F(UpdaterE2eTest, ASecondPressDuringTheDataCancelsAndTheNextUpdateSucceeds)
{
    // The demonstration image: 4096 bytes of text, 16 data messages, about 4 s at 250 ms.
    InstallFirmware("");
    ASSERT_TRUE(RunTool("bash", {TARVIN_SOURCE_DIR "/scripts/lib/make-demo-image.sh",
                                 tree.File("Firmware/Tarvin.hex"), "4096"}));
    ASSERT_TRUE(jack.Start());
    ASSERT_TRUE(instrument.Start({"--transfers", "3", "--timeout", "60", "--output", received}));
    ASSERT_TRUE(StartUpdater());
    // Idle, Exit can be pressed: how it looks again once the cancel is through.
    const auto idle = Screenshot(Window());
    ASSERT_TRUE(idle);
    const std::vector<unsigned char> exit_enabled = ExitButtonRows(*idle);
    ASSERT_FALSE(exit_enabled.empty());

    ASSERT_TRUE(Press({"ctrl+u"}));
    ASSERT_TRUE(WaitForUpdaterOutput("Firmware Header:", 10s)) << UpdaterOutput();
    // The window mid-transfer, as the README shows it, once the bar is part-filled.
    const auto during = WaitForPicture(
        Window(),
        [](const Picture& window) { return FindUpdateButton(window) && !UniformProgressBar(window); }, 10s);
    ASSERT_TRUE(during) << "the progress bar never showed part of the image sent";
    EXPECT_NE(ExitButtonRows(*during), exit_enabled) << "Exit looks as pressable during the update as before";
    EXPECT_TRUE(Screenshot(Window(), ScreenshotPath("during-update.png")));
    ASSERT_TRUE(ClickUpdateButton()); // the button reads "Cancel updating" now
    // The next tick aborts, and nothing more goes out: the window is idle again.
    ASSERT_TRUE(WaitForPicture(
        Window(), [&](const Picture& window) { return ExitButtonRows(window) == exit_enabled; }, 20s))
        << "the window did not come back to its idle form after the cancel";
    EXPECT_EQ(CountLines(UpdaterOutput(), "Firmware Trailer:"), 0u) << UpdaterOutput();

    ASSERT_TRUE(Press({"ctrl+u"}));
    const std::vector<std::string> verdicts = WaitForVerdicts(2, 20s);
    ASSERT_EQ(verdicts.size(), 2u) << instrument.Output();
    EXPECT_EQ(verdicts[0].rfind("FAIL: no trailer after ", 0), 0u) << verdicts[0];
    const int cut_after = DataMessagesBeforeCut(verdicts[0]);
    EXPECT_GE(cut_after, 1) << verdicts[0];
    EXPECT_LT(cut_after, 16) << verdicts[0];
    EXPECT_EQ(verdicts[1].rfind("PASS: received 4096 bytes in 16 data messages,", 0), 0u) << verdicts[1];

    const Bytes image = ReadFileBytes(received);
    ASSERT_EQ(image.size(), 4096u);
    // 00 00 "TD", the length 0x1000, then the text.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 8),
              (Bytes{0x00, 0x00, 0x54, 0x44, 0x10, 0x00, 0x54, 0x61}));
    const std::string text(image.begin() + 6, image.end());
    EXPECT_EQ(text.rfind("Tarvin demonstration image - not firmware - Tarvin", 0), 0u);

    const std::string output = UpdaterOutput();
    EXPECT_EQ(CountLines(output, "Loaded 4096 bytes."), 1u) << output;
    EXPECT_EQ(CountLines(output, "Firmware Header:"), 2u) << output;
    EXPECT_EQ(CountLines(output, "Firmware Trailer:"), 1u) << output;
}

// Where no MIDI port can be had: a JACK server with none, or no MIDI service at all.
class UpdaterE2eNoPortTest : public UpdaterE2eTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(UpdaterE2eNoPortTest, UpdateShowsTheOpenErrorBoxAndSendsNothing)
{
    std::optional<ScopedEnv> no_server, no_start;
    if (GetParam()) {
        ASSERT_TRUE(jack.Start());
    } else {
        no_server.emplace("JACK_DEFAULT_SERVER", "tarvin-test-absent-" + std::to_string(getpid()));
        no_start.emplace("JACK_NO_START_SERVER", "1");
    }
    InstallFirmware(HexFileText(kSignature, CountingBytes(64, 0x01, 1)));
    ASSERT_TRUE(StartUpdater());

    ASSERT_TRUE(Press({"ctrl+u"}));
    const auto box = FindWindow("Could not open MIDI output device", 10s);
    ASSERT_TRUE(box) << UpdaterOutput();
    EXPECT_EQ(CountLines(UpdaterOutput(), "Firmware Header:"), 0u);

    // OK closes the box; the updater is idle and ends normally.
    ASSERT_TRUE(PressKeys(*box, {"Return"}));
    for (int i = 0; i < 50 && WindowShown("Could not open MIDI output device"); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(WindowShown("Could not open MIDI output device"));
    EXPECT_EQ(QuitUpdater(), 0);
    EXPECT_EQ(CountLines(UpdaterOutput(), "Firmware Header:"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Services, UpdaterE2eNoPortTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "JackServerWithoutMidiPorts" : "NoMidiServiceAtAll";
                         });
