// A press made while the completion pause blocks the window is meant for the busy form
// (a Cancel); it must not start a second transfer once the window is idle again.
#include "tests/app/updater_fixture.h"

#include <cstdlib>
#include <thread>

#include "transfer/transfer.h"

using CompletionPauseTest = UpdaterTest;

TEST_F(CompletionPauseTest, PressDuringThePauseIsDiscarded)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    completion_pause_seconds = 2;
    Load(HexFile("small.hex", 0x1000, std::vector<unsigned char>(8, 0x11)));
    ASSERT_TRUE(RunUntil([&] { return App().main_frame->IsShownOnScreen(); }, std::chrono::seconds(5)));
    RunFor(std::chrono::milliseconds(300));

    wxButton* button = App().update_button;
    const wxPoint centre =
        button->GetScreenPosition() + wxPoint(button->GetSize().x / 2, button->GetSize().y / 2);
    const std::string click =
        "xdotool mousemove " + std::to_string(centre.x) + " " + std::to_string(centre.y) + " click 1";

    // A real click starts the transfer.
    ASSERT_EQ(system(click.c_str()), 0);
    ASSERT_TRUE(RunUntil([&] { return App().transfer_state == STATE_DONE; }, std::chrono::seconds(5)));

    // The next tick blocks in the pause; a second real click lands in the middle of it.
    std::thread clicker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(App().timer->GetInterval() + 1000));
        EXPECT_EQ(system(click.c_str()), 0);
    });
    ASSERT_TRUE(RunUntil([&] { return App().transfer_state == STATE_IDLE; }, std::chrono::seconds(5)));
    clicker.join();
    EXPECT_EQ(Status(), "Download complete, sent 8 bytes");

    RunFor(std::chrono::seconds(1));
    EXPECT_EQ(App().transfer_state, STATE_IDLE);
    EXPECT_EQ(Status(), "Download complete, sent 8 bytes");
    ASSERT_TRUE(port.WaitFor(3, std::chrono::seconds(1)));
    port.WaitFor(4, std::chrono::milliseconds(500));
    EXPECT_EQ(port.Count(), 3u); // header, data, trailer: one transfer only

    // The button still works for a press made after the pause.
    ASSERT_EQ(system(click.c_str()), 0);
    EXPECT_TRUE(RunUntil([&] { return App().transfer_state != STATE_IDLE; }, std::chrono::seconds(2)));
}
