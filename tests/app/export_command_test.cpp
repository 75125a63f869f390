#include "tests/app/updater_fixture.h"

#include "app/ids.h"
#include "tests/support/fifo.h"
#include "tests/support/midi_file_reader.h"

#include <sstream>

namespace {

// The worked example: eight bytes at 0x1000, header bytes 03 04.
const char kExample[] = ":081000000102030405060708C4\n:00000001FF\n";

Bytes Wire(const std::string& hex_text)
{
    Bytes bytes;
    std::istringstream in(hex_text);
    for (std::string pair; in >> pair;)
        bytes.push_back(static_cast<unsigned char>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

const Bytes kExampleHeader = Wire("F0 04 05 01 30 30 30 36 30 34 30 35 30 33 30 34 30 30 30 38 F7");
const Bytes kExampleData = Wire("F0 04 05 02 30 31 30 38 30 31 30 32 30 33 30 34 30 30 30 38 30 37 30 38 F7");
const Bytes kExampleTrailer = Wire("F0 04 05 03 30 32 30 32 46 46 44 45 F7");

using ExportCommandTest = UpdaterTest;

} // namespace

// Each form from the name picked, or the first filter's for a name that says none; at the
// Timing menu's settings.
TEST_F(ExportCommandTest, WritesTheFormTheNameAsksFor)
{
    StartApp();
    Load(dir.Write("example.hex", kExample));
    Choose(ID_PACKET_FIRST);       // 64 bytes
    Choose(ID_INTERVAL_FIRST + 2); // 500 ms
    std::vector<unsigned char> messages = kExampleHeader;
    messages.insert(messages.end(), kExampleData.begin(), kExampleData.end());
    messages.insert(messages.end(), kExampleTrailer.begin(), kExampleTrailer.end());
    const struct
    {
        const char* name;
        bool midi_file;
    } cases[] = {{"Tarvin.mid", true}, {"Tarvin.MIDI", true}, {"Tarvin.syx", false}, {"Tarvin", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file_dialog_answer = wxID_OK;
        file_dialog_path = dir.File(c.name);
        Menu(ID_EXPORT);
        EXPECT_EQ(Status(), wxString("Exported 3 messages to ") + c.name);
        const std::vector<unsigned char> bytes = ReadFileBytes(dir.File(c.name));
        if (!c.midi_file) {
            EXPECT_EQ(bytes, messages);
            continue;
        }
        const MidiFile file = ReadMidiFile(bytes);
        ASSERT_EQ(file.error, "");
        ASSERT_EQ(file.events.size(), 5u);
        EXPECT_EQ(file.events[1].sysex, kExampleHeader);
        EXPECT_EQ(file.events[2].sysex, kExampleData);
        EXPECT_EQ(file.events[2].tick, 500);
        EXPECT_EQ(file.events[3].sysex, kExampleTrailer);
        EXPECT_EQ(file.events[3].tick, 1500);
        // The shipped pause, whatever the window's tests shorten theirs to.
        EXPECT_EQ(file.end_tick, 2000 + 5000);
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(last_file_dialog.message, "Export the update");
    EXPECT_EQ(last_file_dialog.filename, "Tarvin.syx");
    EXPECT_EQ(last_file_dialog.wildcard,
              "System Exclusive messages (*.syx)|*.syx|Standard MIDI File (*.mid)|*.mid");
    EXPECT_EQ(last_file_dialog.style & (wxFD_SAVE | wxFD_OVERWRITE_PROMPT),
              wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
}

TEST_F(ExportCommandTest, NothingLoadedOrNotWritableWritesNothing)
{
    StartApp();
    Load(dir.File("missing.hex"));
    file_dialog_answer = wxID_OK;
    file_dialog_path = dir.File("nothing.syx");
    Menu(ID_EXPORT);
    EXPECT_EQ(file_dialogs, 0);
    EXPECT_EQ(Status(), "No firmware loaded");

    // Replacing a FIFO (or a device) with a file would destroy it; the dialog's overwrite
    // question does not tell the user that.
    Load(dir.Write("example.hex", kExample));
    ASSERT_TRUE(MakeFifo(dir.File("pipe.mid")));
    file_dialog_path = dir.File("pipe.mid");
    Menu(ID_EXPORT);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Could not export the update");
    EXPECT_EQ(boxes[0].message, dir.File("pipe.mid") + " is a FIFO, not a regular file.");
    EXPECT_EQ(boxes[0].style & wxICON_ERROR, wxICON_ERROR);
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("pipe.mid")));

    // A cancelled dialog changes nothing.
    file_dialog_answer = wxID_CANCEL;
    Frame().SetStatusText("Ready", 0);
    Menu(ID_EXPORT);
    EXPECT_EQ(Status(), "Ready");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2); // the file and the FIFO
}
