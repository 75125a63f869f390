// Ending the program never cuts an update short without a word, and never leaves a
// process behind without its window.
#include "tests/app/updater_fixture.h"

#include <dlfcn.h>

#include <thread>

#include "app/ids.h"
#include "ports/midi_names.h"
#include "midi/midi_output.h"
#include "transfer/packet.h"
#include "transfer/transfer.h"

namespace {

const char kQuestion[] = "An update is running. Quit and leave the instrument without complete firmware?\n"
                         "It stays in its bootloader and you can send again.";

// The ways a user ends the program.
enum class Quit
{
    ExitMenu,      // File > Exit, also Ctrl+Q
    ExitButton,    // disabled during a transfer
    WindowManager, // a close request from the window manager
};

std::string QuitName(const testing::TestParamInfo<Quit>& info)
{
    switch (info.param) {
    case Quit::ExitMenu:
        return "ExitMenu";
    case Quit::ExitButton:
        return "ExitButton";
    case Quit::WindowManager:
        return "WindowManager";
    }
    return "";
}

class QuitTest : public UpdaterTest
{
protected:
    void Ask(Quit how)
    {
        switch (how) {
        case Quit::ExitMenu:
            Menu(ID_EXIT);
            break;
        case Quit::ExitButton:
            Press(Page().ExitButton());
            break;
        case Quit::WindowManager:
            Frame().Close();
            break;
        }
    }
    // Starts a transfer of 1000 bytes to `port` at 150 ms and waits for its first data message.
    void StartTransfer(MidiCapture& port)
    {
        Menu(ID_INTERVAL_FIRST);
        Load(HexFile("image.hex", 0x1000, std::vector<unsigned char>(1000, 0x3C)));
        PressUpdate();
        ASSERT_EQ(Controller().State(), TransferState::STATE_DATA);
        ASSERT_TRUE(port.WaitFor(1, std::chrono::seconds(2)));
        ASSERT_TRUE(RunUntil([&] { return port.Count() >= 2; }, std::chrono::seconds(3)));
    }
    static bool HasTrailer(const std::vector<Bytes>& messages)
    {
        for (const Bytes& m : messages)
            if (m.size() > 3 && m[3] == static_cast<unsigned char>(Command::CMD_TRAILER))
                return true;
        return false;
    }
    void ExpectAsked()
    {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message, kQuestion);
        EXPECT_EQ(boxes[0].caption, "Tarvin Firmware Updater");
        EXPECT_EQ(boxes[0].yes_label, "Quit");
        EXPECT_EQ(boxes[0].no_label, "Keep updating");
        EXPECT_TRUE(boxes[0].style & wxYES_NO);
        EXPECT_TRUE(boxes[0].style & wxNO_DEFAULT);
    }
};

class IdleQuitTest : public QuitTest, public testing::WithParamInterface<Quit>
{
};

TEST_P(IdleQuitTest, EndsWithoutAsking)
{
    AddPort("Instrument");
    StartApp();
    wxTheApp->CallAfter([&] { Ask(GetParam()); });
    EXPECT_TRUE(RunMainLoopToItsEnd(std::chrono::seconds(10)));
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, IdleQuitTest,
                         testing::Values(Quit::ExitMenu, Quit::ExitButton, Quit::WindowManager), QuitName);

class TransferQuitTest : public QuitTest, public testing::WithParamInterface<Quit>
{
};

TEST_P(TransferQuitTest, KeepUpdatingRunsTheTransferToItsEnd)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    StartTransfer(port);
    box_answers = {wxID_NO};
    Ask(GetParam());
    ExpectAsked();
    EXPECT_TRUE(HasFrame());
    EXPECT_EQ(Controller().State(), TransferState::STATE_DATA);
    // The menus stay as they were.
    EXPECT_TRUE(Page().FileMenu()->IsEnabled(ID_EXIT));

    ASSERT_TRUE(RunUntil([&] { return Controller().State() == TransferState::STATE_IDLE; },
                         std::chrono::seconds(10)));
    EXPECT_EQ(Status(), "Download complete, sent 1000 bytes");
    ASSERT_TRUE(port.WaitFor(6, std::chrono::seconds(2))); // header, 4 data, trailer
    EXPECT_TRUE(HasTrailer(Received(port)));
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_P(TransferQuitTest, QuitEndsWithoutTrailerAndClosesThePort)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    StartTransfer(port);
    box_answers = {wxID_YES};
    wxTheApp->CallAfter([&] { Ask(GetParam()); });
    EXPECT_TRUE(RunMainLoopToItsEnd(std::chrono::seconds(10)));
    ExpectAsked();
    // The window goes, and its output with it: the port closed, no timer left to tick.
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(HasFrame());
    EXPECT_FALSE(JackClientExists(kMidiClientName));
    const size_t sent = port.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // over three intervals
    EXPECT_EQ(port.Count(), sent);
    const std::vector<Bytes> received = Received(port);
    EXPECT_LT(received.size(), 6u);
    EXPECT_FALSE(HasTrailer(received));
}

// The question is about a running update. Left unanswered, it goes once the trailer has
// left: the program stays to show the outcome, and then ends without asking.
TEST_F(QuitTest, TheQuestionClosesWhenTheTransferEnds)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    StartTransfer(port);
    box_answers = {wxID_NONE};
    // Answers a question still up long after the transfer could have ended.
    bool left_up = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
                left_up = true;
                dialog->EndModal(wxID_NO);
            }
    });
    guard.StartOnce(10000);
    Menu(ID_EXIT); // returns once the question has gone
    guard.Stop();
    EXPECT_FALSE(left_up);
    ExpectAsked();
    EXPECT_TRUE(HasFrame());
    EXPECT_TRUE(Controller().State() == TransferState::STATE_DONE ||
                Controller().State() == TransferState::STATE_IDLE);
    ASSERT_TRUE(port.WaitFor(6, std::chrono::seconds(2))); // header, 4 data, trailer
    EXPECT_TRUE(HasTrailer(Received(port)));

    ASSERT_TRUE(RunUntil([&] { return !Controller().Busy(); }, std::chrono::seconds(5)));
    EXPECT_EQ(Status(), "Download complete, sent 1000 bytes");
    wxTheApp->CallAfter([&] { Ask(Quit::ExitMenu); });
    EXPECT_TRUE(RunMainLoopToItsEnd(std::chrono::seconds(10)));
    EXPECT_EQ(boxes.size(), 1u);
}

// The JACK clients go with the program, even one quit mid-update: a server finds a client
// whose process ended without closing it only by waiting on it, stalling every program on it.
TEST_F(QuitTest, ExitClosesItsJackClients)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    StartTransfer(port);
    EXPECT_TRUE(JackClientExists(kMidiClientName));
    EXPECT_TRUE(JackClientExists(kMonitorClientName));
    EXPECT_TRUE(JackClientExists(kPortWatchClientName));
    box_answers = {wxID_YES};
    wxTheApp->CallAfter([&] { Ask(Quit::ExitMenu); });
    EXPECT_TRUE(RunMainLoopToItsEnd(std::chrono::seconds(10)));
    // The window takes its output with it; OnExit ends whatever a window still there holds.
    wxTheApp->OnExit(); // as the toolkit does once the main loop has ended
    EXPECT_FALSE(JackClientExists(kMidiClientName));
    EXPECT_FALSE(JackClientExists(kMonitorClientName));
    EXPECT_FALSE(JackClientExists(kPortWatchClientName));
}

// The main loop can end with an update running (the desktop session ending): the transfer
// goes no further, and the output goes after it, while the window still lives.
TEST_F(QuitTest, LoopEndingMidUpdateAbandonsTheTransferBeforeTheOutputGoes)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    StartTransfer(port);
    wxTheApp->OnExit();
    EXPECT_FALSE(Controller().HasOutput());
    EXPECT_FALSE(JackClientExists(kMidiClientName));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // over three intervals
    EXPECT_FALSE(HasTrailer(Received(port)));
    // The window goes last, as the toolkit's own exit destroys it.
}

INSTANTIATE_TEST_SUITE_P(Ways, TransferQuitTest, testing::Values(Quit::ExitMenu, Quit::WindowManager),
                         QuitName);

// The window system can destroy the window without asking (another client destroying it,
// a crashed window manager); the process must not live on with a transfer and no window.
TEST_F(QuitTest, WindowDestroyedFromOutsideAbandonsTheTransferAndEnds)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    ASSERT_TRUE(RunUntil([&] { return Frame().IsShownOnScreen(); }, std::chrono::seconds(5)));
    StartTransfer(port);

    // The toolkit's own libraries, X's among them, are loaded already; the build has not
    // their headers (Xlib's macros would clash with the fixture's names anyway).
    using GetWindow = void* (*)(void*);
    using GetXid = unsigned long (*)(void*);
    using OpenDisplay = void* (*)(const char*);
    using DestroyWindow = int (*)(void*, unsigned long);
    using CloseDisplay = int (*)(void*);
    const auto get_window = reinterpret_cast<GetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    const auto get_xid = reinterpret_cast<GetXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    const auto open_display = reinterpret_cast<OpenDisplay>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
    const auto destroy = reinterpret_cast<DestroyWindow>(dlsym(RTLD_DEFAULT, "XDestroyWindow"));
    const auto close_display = reinterpret_cast<CloseDisplay>(dlsym(RTLD_DEFAULT, "XCloseDisplay"));
    ASSERT_TRUE(get_window && get_xid && open_display && destroy && close_display);
    const unsigned long xid = get_xid(get_window(Frame().GetHandle()));
    ASSERT_NE(xid, 0u);

    // Another client of the same X server destroys the window.
    void* other = open_display(nullptr);
    ASSERT_NE(other, nullptr);
    destroy(other, xid);
    close_display(other); // flushes the request

    EXPECT_TRUE(RunMainLoopToItsEnd(std::chrono::seconds(10)));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Controller().PortOpen());
    EXPECT_FALSE(Controller().TickArmed());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(HasTrailer(Received(port)));
}

} // namespace
