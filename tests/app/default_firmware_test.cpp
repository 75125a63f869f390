#include "tests/app/updater_fixture.h"

#include "firmware/Firmware.h"
#include "transfer/transfer.h"
#include "tests/support/fifo.h"

namespace {

using DefaultFirmwareTest = UpdaterTest;

TEST_F(DefaultFirmwareTest, PathIsBesideTheExecutableFolderWithDotDotKept)
{
    StartApp();
    EXPECT_EQ(DefaultFirmwarePath(), wxString::FromUTF8(ExecutableFolder() + "/../Firmware/Tarvin.hex"));
}

// The only test that puts a file there; other tests' start-ups wait until it is gone.
TEST_F(DefaultFirmwareTest, LoadedAtStartUpWithoutReport)
{
    MidiCapture& port = AddPort("Instrument");
    // Eight bytes at 0x1000 and one at 0x1010: 17 bytes to send.
    PlaceDefaultFirmware(":081000000102030405060708C4\n"
                         ":01101000AA35\n"
                         ":00000001FF\n");
    StartApp();
    EXPECT_FALSE(Loaded().Image().empty());
    EXPECT_EQ(Loaded().Image().length, 17);
    EXPECT_EQ(Status(), "Ready");
    EXPECT_TRUE(boxes.empty());

    Press(Page().UpdateButton());
    EXPECT_EQ(Status(), "Downloading...");
    ASSERT_TRUE(
        RunUntil([&] { return Controller().State() == TransferState::STATE_IDLE; }, std::chrono::seconds(5)));
    EXPECT_EQ(Status(), "Download complete, sent 17 bytes");
    EXPECT_TRUE(port.WaitFor(3, std::chrono::seconds(2)));
}

TEST_F(DefaultFirmwareTest, MissingFileShowsOnlyAtUpdate)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    EXPECT_TRUE(Loaded().Image().empty());
    EXPECT_EQ(Loaded().LoadErrorCode(), LoadError::LOAD_CANT_OPEN);
    EXPECT_EQ(Status(), "Ready");
    EXPECT_TRUE(boxes.empty());

    Press(Page().UpdateButton());
    EXPECT_EQ(Status(), "Error: Can't open file.");
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(port.Count(), 0u);
    EXPECT_TRUE(boxes.empty());
}

// A FIFO under the default file's name would have kept the window from ever appearing.
TEST_F(DefaultFirmwareTest, FifoInItsPlaceDoesNotHoldUpStartUp)
{
    AddPort("Instrument");
    PlaceDefaultFirmwareFifo();
    FifoWatchdog watchdog(DefaultFirmwareFile(), std::chrono::seconds(10));
    StartApp();
    watchdog.Disarm();
    EXPECT_FALSE(watchdog.Fired()) << "start-up waited on the FIFO";
    EXPECT_TRUE(Frame().IsShown());
    EXPECT_TRUE(Loaded().Image().empty());
    EXPECT_EQ(Loaded().LoadErrorCode(), LoadError::LOAD_CANT_OPEN);
    EXPECT_EQ(Status(), "Ready");
    Press(Page().UpdateButton());
    EXPECT_EQ(Status(), "Error: Can't open file.");
}

} // namespace
