#include "tests/app/updater_fixture.h"

#include "firmware/Firmware.h"
#include "transfer/transfer.h"
#include "tests/support/fifo.h"

#include <wx/tooltip.h>

#include <filesystem>
#include <fstream>

namespace {

// Eight bytes at 0x1000 and one at 0x1010: 17 bytes to send.
const char* const seventeen_bytes = ":081000000102030405060708C4\n"
                                    ":01101000AA35\n"
                                    ":00000001FF\n";

class DefaultFirmwareTest : public UpdaterTest
{
protected:
    // Writes the user's own firmware file, in this test's private data folder.
    void PlaceUsersFirmware(const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(UsersFirmwareFile()).parent_path());
        std::ofstream(UsersFirmwareFile()) << text;
    }
    wxString FileLine() { return Page().FileLine()->GetLabel(); }
    wxString FileTip()
    {
        wxToolTip* tip = Page().FileLine()->GetToolTip();
        return tip ? tip->GetTip() : wxString();
    }
    // Where File > Open starts, as its dialog was made.
    wxString OpenFolder()
    {
        file_dialog_answer = wxID_CANCEL;
        Choose(wxID_OPEN);
        return last_file_dialog.directory;
    }
};

TEST_F(DefaultFirmwareTest, PathIsBesideTheExecutableFolderWithDotDotKept)
{
    StartApp();
    // Compared as text, so a path with ".." resolved would fail even though it names the same
    // file.
    EXPECT_EQ(DefaultFirmwarePath(), wxString::FromUTF8(ExecutableFolder() + "/../Firmware/Tarvin.hex"));
}

// The only test that puts a file there; other tests' start-ups wait until it is gone.
TEST_F(DefaultFirmwareTest, LoadedAtStartUpWithoutReport)
{
    MidiCapture& port = AddPort("Instrument");
    PlaceDefaultFirmware(seventeen_bytes);
    PlaceUsersFirmware(":0410000001020304E2\n:00000001FF\n"); // the shipped one comes first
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

// A fresh install has no firmware file: the window tells how to load one, and says no
// error until Update Firmware is pressed.
TEST_F(DefaultFirmwareTest, WithNoFileTheWindowTellsHowToLoadOne)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    EXPECT_TRUE(Loaded().Image().empty());
    EXPECT_EQ(Loaded().LoadErrorCode(), LoadError::LOAD_CANT_OPEN);
    EXPECT_EQ(Status(), "Ready");
    EXPECT_TRUE(boxes.empty());
    // Whole, broken between words, inside the window.
    wxString line = FileLine();
    line.Replace("\n", " ");
    EXPECT_EQ(line,
              "No firmware file yet. To load one, choose File > Open... or drop a .hex file on this window.");
    for (const wxString& part : wxSplit(FileLine(), '\n', '\0'))
        EXPECT_LE(Page().FileLine()->GetTextExtent(part).x, Frame().GetClientSize().x - 20) << part;
    EXPECT_LE(Page().ProgressGauge()->GetRect().GetBottom(), Frame().GetClientSize().y);
    const wxString places = "At start the updater loads the first of:\n" + DefaultFirmwarePath() + "\n" +
                            wxString::FromUTF8(UsersFirmwareFile());
    EXPECT_EQ(FileTip(), places);
    EXPECT_EQ(Page().FileLine()->GetName(), line + "\n" + places);
    EXPECT_EQ(OpenFolder(), ""); // the toolkit's default

    Press(Page().UpdateButton());
    EXPECT_EQ(Status(), "Error: Can't open file.");
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(port.Count(), 0u);
    EXPECT_TRUE(boxes.empty());
}

// With none shipped, the user's own file in the data folder is the one loaded, and File >
// Open starts beside it.
TEST_F(DefaultFirmwareTest, UsersOwnFileLoadsWhenNoneIsShipped)
{
    MidiCapture& port = AddPort("Instrument");
    PlaceUsersFirmware(seventeen_bytes);
    StartApp();
    EXPECT_EQ(Loaded().Image().length, 17);
    EXPECT_EQ(Status(), "Ready");
    EXPECT_EQ(FileLine(), "File: Tarvin.hex, 17 bytes, checksum 0xFF2B") << FileLine();
    EXPECT_EQ(FileTip(), wxString::FromUTF8(UsersFirmwareFile()));
    EXPECT_EQ(OpenFolder(),
              wxString::FromUTF8(std::filesystem::path(UsersFirmwareFile()).parent_path().string()));

    Press(Page().UpdateButton());
    ASSERT_TRUE(
        RunUntil([&] { return Controller().State() == TransferState::STATE_IDLE; }, std::chrono::seconds(5)));
    EXPECT_EQ(Status(), "Download complete, sent 17 bytes");
    EXPECT_TRUE(port.WaitFor(3, std::chrono::seconds(2)));
}

// A file that is there but will not load is reported as such, not taken for none.
TEST_F(DefaultFirmwareTest, UsersOwnFileThatFailsSaysWhy)
{
    PlaceUsersFirmware(":010FFF0042AF\n");
    StartApp();
    EXPECT_TRUE(Loaded().Image().empty());
    EXPECT_EQ(Status(), "Ready");
    EXPECT_TRUE(FileLine().StartsWith("No firmware loaded: Tarvin.hex (")) << FileLine();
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
