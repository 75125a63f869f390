// What the window's console says about a file chosen in File > Open: for a refused file its
// refusal and nothing else; for a loaded one the summary, with the loader's warnings.
#include "tests/app/updater_fixture.h"

#include <iostream>
#include <sstream>

#include "firmware/Firmware.h"
#include "transfer/transfer.h"
#include "tests/firmware/refused_files.h"

namespace {

// Puts prepared bytes through the real File > Open command and compares the captured console text
// exactly, along with the status line and the loaded image. Open sets the dialog's answer first,
// then swaps std::cout's buffer for the length of the menu command, so only text written before
// that command returns is caught. One test goes on to press Update after each refusal, with a port
// present; the other follows overlapping records into the image.
class LoadConsoleTest : public UpdaterTest
{
protected:
    // Picks the file in the Open dialog; returns what the window wrote to standard output.
    std::string Open(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.File(name);
        // EXPECT rather than ASSERT: a fatal assertion needs a function returning void.
        EXPECT_TRUE(WriteFileBytes(path, Bytes(bytes.begin(), bytes.end())));
        file_dialog_answer = wxID_OK;
        file_dialog_path = path;
        std::ostringstream out;
        std::streambuf* const old = std::cout.rdbuf(out.rdbuf());
        Menu(wxID_OPEN);
        // Put back before out is destroyed, or std::cout would keep writing to a dead buffer.
        std::cout.rdbuf(old);
        return out.str();
    }
};

TEST_F(LoadConsoleTest, RefusedFileSaysItsRefusalAloneAndSendsNothing)
{
    // With a port there to receive, a count of zero at the end means something.
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    // Valid records throughout, so the UTF-16 case is refused for its encoding and not for its
    // contents.
    std::string hex;
    for (int i = 0; i < 100; ++i)
        hex += ":081000000102030405060708C4\r\n";
    const struct
    {
        const char* name;
        // A std::string, since UTF-16 text holds zero bytes that would end a C string early.
        std::string bytes;
        const char* status;
        std::string console;
    } cases[] = {
        {"web page", WebPage(), "Error: File is not an Intel HEX file.", std::string(kNotHex) + "\n"},
        {"end-of-file record only", ":00000001FF\n", "Error: File contains no firmware data.",
         "No firmware data in file\n"},
        {"UTF-16 without a mark", Wide(hex + ":00000001FF\r\n", 2, false, false),
         "Error: File is not an Intel HEX file.",
         "UTF-16 text without a byte order mark: save the file as ASCII\n"},
        {"gzip archive", Container("\x1F\x8B\x08"), "Error: File is not an Intel HEX file.",
         "gzip archive, not a firmware image: unpack it and open the Intel HEX file in it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Open("Tarvin.hex", c.bytes), c.console);
        EXPECT_EQ(Status(), c.status);
        EXPECT_TRUE(Loaded().Image().empty());
        // Update after a refusal must repeat the same error and start no transfer.
        Press(Page().UpdateButton());
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    }
    // Leaves time for a message sent late to reach the port before the count.
    RunFor(std::chrono::milliseconds(300));
    EXPECT_EQ(port.Count(), 0u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LoadConsoleTest, LoadedFileSaysOverwrittenBytesAndLinesAfterTheEnd)
{
    StartApp();
    const std::string console = Open("doubled.hex", ":0410000001020304E2\n"
                                                    ":02100200AABB87\n"
                                                    ":00000001FF\n"
                                                    ":020000040000FA\n");
    EXPECT_EQ(Status(), "File loaded: (4)");
    EXPECT_EQ(console, "Warning: line 2 writes other values over 2 bytes of line 1, the first at address "
                       "0x1002; the later values are kept\n"
                       ":00000001FF\n"
                       "Can't write type = 1\n"
                       "  num_bytes = 0\n"
                       "  address   = 0\n"
                       "  type      = 1\n"
                       "Warning: line 4 follows the end-of-file record on line 3 and is ignored\n"
                       "Lowest Address  = 4096\n"
                       "Highest Address = 4099\n"
                       "Read  3 lines.\n"
                       "Wrote  6 bytes.\n"
                       "Loaded 4 bytes.\n"
                       "Checksum 65175 bytes.\n");
    EXPECT_EQ(Loaded().Image().hdr_byte_1, 0xAA);
    EXPECT_EQ(Loaded().Image().hdr_byte_2, 0xBB);
}

} // namespace
