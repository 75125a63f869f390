#include "tests/app/updater_fixture.h"

#include <wx/filedlg.h>

#include "firmware/Firmware.h"
#include "transfer/transfer.h"
#include "tests/support/fifo.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Four bytes at 0x1000, then the end-of-file record.
const char* const four_bytes = ":0410000001020304E2\n:00000001FF\n";

class OpenCommandTest : public UpdaterTest
{
protected:
    // Loads a good image, so that what a later load does to it shows.
    void LoadGoodImage()
    {
        Load(dir.Write("good.hex", four_bytes));
        ASSERT_EQ(Status(), "File loaded: (4)");
        ASSERT_FALSE(Loaded().Image().empty());
    }
};

TEST_F(OpenCommandTest, LoadOutcomesInTheStatusLine)
{
    StartApp();
    // A raw image: file byte k at address k, sent from 0x1000 to its last byte.
    Bytes raw(0x1004, 0);
    raw[0] = 'r';
    raw[1] = '\n';
    ASSERT_TRUE(WriteFileBytes(dir.File("raw.bin"), raw));

    const struct
    {
        const char* name; // UTF-8
        std::string text; // empty: no such file is written
        const char* status;
    } cases[] = {
        {"plain.hex", four_bytes, "File loaded: (4)"},
        {"signed.hex", std::string("ORVANE-TARVIN-01 Tarvin OS 2.1\n") + four_bytes,
         "File loaded: Tarvin OS 2.1(4)"},
        {"unicode.hex",
         std::string("ORVANE-TARVIN-01 Sonn\xC3\xA9 \xC3\x9Cn\xC3\xAF"
                     "code\n") +
             four_bytes,
         "File loaded: Sonn\xC3\xA9 \xC3\x9Cn\xC3\xAF"
         "code(4)"},
        {"top.hex", ":01FCFD0042C4\n:00000001FF\n", "File loaded: (60670)"},
        {"F\xC3\xAFrmw\xC3\xA4re.hex", four_bytes, "File loaded: (4)"}, // non-ASCII path
        {"raw.bin", "", "File loaded: (4)"},
        {"missing.hex", "", "Error: Can't open file."},
        {"empty-first-line.hex", std::string("\n") + four_bytes, "Error: Can't open file."},
        {"low.hex", ":010FFF0042AF\n:00000001FF\n", "Error: File contains low-address data."},
        {"high.hex", ":01FCFE0042C3\n:00000001FF\n", "Error: File contains high-address data."},
        {"higher.hex", ":01FD000042C0\n:00000001FF\n", "Error: File contains high-address data."},
        {"checksum.hex", ":0410000001020304E3\n:00000001FF\n", "Error: File contains a bad record."},
        {"nothing.hex", ":00000001FF\n", "Error: File contains no firmware data."},
        {"signature-only.hex", "ORVANE-TARVIN-01 Empty\n", "Error: File contains no firmware data."},
        {"blank.hex", " \r\n\r\n", "Error: File contains no firmware data."},
        {"web-page.hex", "<html><body><p>Not Found</p></body></html>\n",
         "Error: File is not an Intel HEX file."},
        {"utf-16.hex", std::string{'\xFF', '\xFE', ':', '\0', '0', '\0', '0', '\0', '\n', '\0'},
         "Error: File is not an Intel HEX file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.text.empty() ? dir.File(c.name) : dir.Write(c.name, c.text);
        Load(path);
        EXPECT_EQ(Status(), wxString::FromUTF8(c.status));
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Frame().GetTitle(), "Tarvin Firmware Updater");
    EXPECT_EQ(Page().ProgressGauge()->GetValue(), 0);
    EXPECT_TRUE(Page().UpdateButton()->IsEnabled());
}

// A file that was read and refused leaves no image: Update Firmware repeats the error
// and sends nothing.
TEST_F(OpenCommandTest, FailedLoadLeavesNothingToSend)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    const struct
    {
        const char* name;
        const char* text;
        const char* status;
    } cases[] = {
        {"empty-first-line.hex", "\n:0410000001020304E2\n", "Error: Can't open file."},
        {"low.hex", ":010FFF0042AF\n", "Error: File contains low-address data."},
        {"high.hex", ":01FCFE0042C3\n", "Error: File contains high-address data."},
        {"checksum.hex", ":0410000001020304E3\n", "Error: File contains a bad record."},
        {"nothing.hex", ":00000001FF\n", "Error: File contains no firmware data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadGoodImage();
        Load(dir.Write(c.name, c.text));
        EXPECT_EQ(Status(), c.status);
        EXPECT_TRUE(Loaded().Image().empty());

        Frame().SetStatusText("Ready", 0);
        Press(Page().UpdateButton());
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
        EXPECT_EQ(Page().UpdateButton()->GetLabel(), "&Update Firmware");
    }
    RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(port.Count(), 0u);
    EXPECT_TRUE(boxes.empty());
}

// Finder's "Open With" names the file: that file or nothing, unlike File > Open.
TEST_F(OpenCommandTest, FileTheSystemNamesReplacesTheImageEvenWhenUnopenable)
{
    StartApp();
    const std::string two_bytes = dir.Write("two.hex", ":021000000102EB\n:00000001FF\n");
    const struct
    {
        const char* name;
        std::vector<std::string> files;
        const char* status;
        int length; // 0: no image
    } cases[] = {
        {"a file", {two_bytes}, "File loaded: (2)", 2},
        {"a missing file", {dir.File("missing.hex")}, "Error: Can't open file.", 0},
        {"two files: refused, the image kept",
         {two_bytes, two_bytes},
         "Drop one firmware file at a time.",
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadGoodImage();
        wxArrayString files;
        for (const std::string& file : c.files)
            files.push_back(wxString(file.c_str(), *wxConvFileName));
        Frame().OpenNamedFiles(files);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Loaded().Image().length, c.length);
        EXPECT_EQ(Loaded().Image().empty(), c.length == 0);
    }
}

TEST_F(OpenCommandTest, CancelledDialogChangesNothing)
{
    StartApp();
    LoadGoodImage();
    file_dialog_answer = wxID_CANCEL;
    Menu(wxID_OPEN);
    EXPECT_EQ(file_dialogs, 1);
    EXPECT_EQ(Status(), "File loaded: (4)");
    EXPECT_FALSE(Loaded().Image().empty());
    EXPECT_EQ(Loaded().Image().length, 4);
    EXPECT_TRUE(boxes.empty());

    EXPECT_EQ(last_file_dialog.parent, &Frame());
    EXPECT_EQ(last_file_dialog.message, "Open hex file");
    EXPECT_EQ(last_file_dialog.directory, wxString::FromUTF8(dir.Path())); // the good image's
    EXPECT_EQ(last_file_dialog.filename, "Tarvin.hex");
    EXPECT_EQ(last_file_dialog.wildcard, "Hex files|*.hex");
    EXPECT_EQ(last_file_dialog.style, 16); // wxFD_FILE_MUST_EXIST alone
}

// The file picked in the dialog is loaded and reported; the next dialog starts in its folder.
TEST_F(OpenCommandTest, ChosenFileIsLoaded)
{
    StartApp();
    file_dialog_answer = wxID_OK;
    file_dialog_path =
        dir.Write("F\xC3\xAFrmw\xC3\xA4re.hex", std::string("ORVANE-TARVIN-01 Tarvin OS 2.1\n") + four_bytes);
    Menu(wxID_OPEN);
    EXPECT_EQ(file_dialogs, 1);
    EXPECT_EQ(last_file_dialog.directory, ""); // nothing loaded yet: the toolkit's default
    EXPECT_EQ(Status(), "File loaded: Tarvin OS 2.1(4)");
    EXPECT_FALSE(Loaded().Image().empty());

    file_dialog_answer = wxID_CANCEL;
    Choose(wxID_OPEN);
    EXPECT_EQ(file_dialogs, 2);
    EXPECT_EQ(last_file_dialog.filename, "Tarvin.hex");
    EXPECT_EQ(last_file_dialog.directory, wxString::FromUTF8(dir.Path()));
    EXPECT_EQ(Status(), "File loaded: Tarvin OS 2.1(4)");
}

// File > Open starts where the file loaded or tried last came from, however it came; a
// folder that is not there leaves it where it was.
TEST_F(OpenCommandTest, StartsInTheFolderTheLastFileCameFrom)
{
    StartApp();
    const std::string chosen = dir.File("chosen");
    const std::string dropped = dir.File("dropped \xC3\xBC");
    const std::string named = dir.File("named");
    for (const std::string& folder : {chosen, dropped, named})
        std::filesystem::create_directory(folder);
    const auto file_in = [](const std::string& folder, const std::string& text) {
        std::ofstream(folder + "/image.hex") << text;
        return folder + "/image.hex";
    };
    const auto wx = [](const std::string& path) { return wxArrayString(1, wxString::FromUTF8(path)); };
    const struct
    {
        const char* name;
        std::function<void()> load;
        std::string folder;
    } cases[] = {
        {"chosen in the dialog",
         [&] {
             file_dialog_answer = wxID_OK;
             file_dialog_path = file_in(chosen, four_bytes);
             Menu(wxID_OPEN);
             file_dialog_answer = wxID_CANCEL;
         },
         chosen},
        {"dropped, and refused", [&] { Frame().OpenDroppedFiles(wx(file_in(dropped, ":010FFF0042AF\n"))); },
         dropped},
        {"named by the system", [&] { Frame().OpenNamedFiles(wx(file_in(named, four_bytes))); }, named},
        {"missing, in a folder that is there", [&] { Load(chosen + "/missing.hex"); }, chosen},
        {"in a folder that is not there", [&] { Load(dir.File("gone/image.hex")); }, chosen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.load();
        Choose(wxID_OPEN);
        EXPECT_EQ(last_file_dialog.directory, wxString::FromUTF8(c.folder));
    }
}

// The image must not change between a transfer's header and its trailer.
TEST_F(OpenCommandTest, OpenIsDisabledWhileATransferRuns)
{
    AddPort("Instrument");
    StartApp();
    Load(HexFile("big.hex", 0x1000, Bytes(1024, 0x5A)));
    wxMenu* file = Frame().GetMenuBar()->GetMenu(0);
    Press(Page().UpdateButton());
    ASSERT_EQ(Status(), "Downloading...");
    EXPECT_FALSE(file->IsEnabled(wxID_OPEN));
    Choose(wxID_OPEN);
    EXPECT_EQ(file_dialogs, 0);
    // The other menu items stay usable.
    EXPECT_TRUE(file->IsEnabled(wxID_SAVE));
    EXPECT_TRUE(file->IsEnabled(wxID_EXIT));

    Press(Page().UpdateButton()); // cancel
    ASSERT_TRUE(
        RunUntil([&] { return Controller().State() == TransferState::STATE_IDLE; }, std::chrono::seconds(5)));
    EXPECT_EQ(Status(), "Download aborted.");
    EXPECT_TRUE(file->IsEnabled(wxID_OPEN));
    Choose(wxID_OPEN);
    EXPECT_EQ(file_dialogs, 1);
}

// Anything but a regular file is refused at once, and leaves no image.
TEST_F(OpenCommandTest, FifoOrDeviceIsRefusedWithoutWaiting)
{
    StartApp();
    LoadGoodImage();
    const std::string fifo = dir.File("fifo.hex");
    ASSERT_TRUE(MakeFifo(fifo));
    const std::string link = dir.File("link.hex");
    std::filesystem::create_symlink(fifo, link);
    for (const std::string& path : {fifo, link, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        FifoWatchdog watchdog(fifo, std::chrono::seconds(10));
        Load(path);
        watchdog.Disarm();
        EXPECT_FALSE(watchdog.Fired()) << "the window waited on the FIFO";
        EXPECT_EQ(Status(), "Error: Can't open file.");
        EXPECT_TRUE(Loaded().Image().empty());
        LoadGoodImage();
    }
}

// The path from the dialog goes back to the file system's bytes with the file-name
// conversion it was made with, whatever that is: UTF-8, or a locale's 8-bit encoding
// (here ISO 8859-1, as G_FILENAME_ENCODING or such a locale would make it).
TEST_F(OpenCommandTest, NonAsciiPathsInEitherFileNameEncoding)
{
    StartApp();
    wxCSConv latin1("ISO-8859-1");
    ASSERT_TRUE(latin1.IsOk());
    const struct
    {
        const char* encoding;
        wxMBConv* conversion;
        std::string name; // the file system's bytes
    } cases[] = {
        {"UTF-8", wxConvFileName,
         "Pr\xC3\xBC"
         "fung-\xE3\x83\x95\xE3\x82\xA1\xE3\x83\xBC\xE3\x83\xA0.hex"},
        {"ISO-8859-1", &latin1,
         "Pr\xFC"
         "fung-Firmware.hex"},
    };
    wxMBConv* const saved = wxConvFileName;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        wxConvFileName = c.conversion;
        const std::string path = dir.Write(c.name, four_bytes);
        // As the dialog hands a chosen file over.
        const wxString chosen(path.c_str(), *wxConvFileName);
        ASSERT_FALSE(chosen.empty());
        Frame().SetStatusText("Ready", 0);
        Frame().LoadFirmwareFile(chosen);
        EXPECT_EQ(Status(), "File loaded: (4)");
        EXPECT_FALSE(Loaded().Image().empty());
    }
    wxConvFileName = saved;
}

} // namespace
