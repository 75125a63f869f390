// Firmware files from the desktop: named on the command line ("Open With") or dropped on
// the window, loaded and reported as File > Open does.
#include "tests/app/updater_fixture.h"

#include <filesystem>

#include <wx/dnd.h>

#include "firmware/Firmware.h"
#include "transfer/transfer.h"

struct ArgumentCase
{
    const char* name;
    std::vector<std::string> args; // "FILE" stands for the test's file
    const char* status;
    long loaded_length; // -1: nothing loaded
};

void PrintTo(const ArgumentCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineFileTest : public UpdaterTest, public testing::WithParamInterface<ArgumentCase>
{
};

TEST_P(CommandLineFileTest, LoadsInsteadOfTheDefault)
{
    // The default file holds 16 bytes; the one named holds 8.
    PlaceDefaultFirmware(":1010000000000000000000000000000000000000E0\n:00000001FF\n");
    const std::string file = HexFile("named.hex", 0x1000, std::vector<unsigned char>(8, 0x21));
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args)
        if (arg == "FILE")
            arg = file;
        else if (arg == "MISSING")
            arg = dir.File("missing.hex");
    StartApp(args);
    EXPECT_EQ(Status(), GetParam().status);
    EXPECT_EQ(App().firmware->loaded ? long(App().firmware->length) : -1L, GetParam().loaded_length);
    EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineFileTest,
    testing::Values(ArgumentCase{"File", {"FILE"}, "File loaded: (8)", 8},
                    // Options the toolkit leaves alone are passed over, as before.
                    ArgumentCase{"AfterAnOption", {"--some-option", "FILE"}, "File loaded: (8)", 8},
                    ArgumentCase{"AfterDoubleDash", {"--", "FILE"}, "File loaded: (8)", 8},
                    ArgumentCase{"Missing", {"MISSING"}, "Error: Can't open file.", -1},
                    ArgumentCase{"NoneTheDefaultIsLoadedQuietly", {}, "Ready", 16},
                    ArgumentCase{"OnlyOptions", {"--some-option"}, "Ready", 16}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

using CommandLineTest = UpdaterTest;

// A path relative to the folder the updater was started in.
TEST_F(CommandLineTest, RelativePath)
{
    const std::string file = HexFile("relative.hex", 0x1000, std::vector<unsigned char>(8, 0x22));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(file).parent_path());
    StartApp({"relative.hex"});
    std::filesystem::current_path(before);
    EXPECT_EQ(Status(), "File loaded: (8)");
    EXPECT_EQ(App().firmware->length, 8);
}

class DropTest : public UpdaterTest
{
protected:
    bool Drop(const std::vector<std::string>& paths)
    {
        auto* target = dynamic_cast<wxFileDropTarget*>(App().main_frame->GetDropTarget());
        EXPECT_NE(target, nullptr);
        if (!target)
            return false;
        wxArrayString files;
        for (const std::string& p : paths)
            files.Add(wxString::FromUTF8(p));
        return target->OnDropFiles(10, 10, files);
    }
};

TEST_F(DropTest, DroppedFileLoadsAsFileOpenDoes)
{
    StartApp();
    EXPECT_TRUE(Drop({HexFile("dropped.hex", 0x1000, std::vector<unsigned char>(300, 0x33))}));
    EXPECT_EQ(Status(), "File loaded: (300)");
    EXPECT_EQ(App().main_frame->GetStatusBar()->GetStatusText(1), "about 1 s"); // 4 x 250 ms

    EXPECT_TRUE(Drop({dir.File("missing.hex")}));
    EXPECT_EQ(Status(), "Error: Can't open file.");

    EXPECT_FALSE(Drop({HexFile("a.hex", 0x1000, {1}), HexFile("b.hex", 0x1000, {2})}));
    EXPECT_EQ(Status(), "Drop one firmware file at a time.");
}

TEST_F(DropTest, RefusedDuringATransferWhoseImageStays)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp();
    Load(HexFile("first.hex", 0x1000, std::vector<unsigned char>(300, 0x44)));
    PressUpdate();
    Tick();
    EXPECT_FALSE(Drop({HexFile("second.hex", 0x1000, std::vector<unsigned char>(8, 0x55))}));
    EXPECT_EQ(Status(), "A file cannot be opened during an update.");
    EXPECT_EQ(App().firmware->length, 300);
    for (int i = 0; i < 5 && App().transfer_state != STATE_IDLE; ++i)
        Tick();
    EXPECT_EQ(Status(), "Download complete, sent 300 bytes");
    ASSERT_TRUE(port.WaitFor(4, std::chrono::seconds(2))); // header, 2 data, trailer
    const std::vector<Bytes> received = Received(port);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[1][8], '4'); // the first image's 0x44, as hex digits
    EXPECT_EQ(received[2][8], '4');
}
