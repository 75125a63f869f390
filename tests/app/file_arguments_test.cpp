// Firmware files from the desktop: named on the command line ("Open With") or dropped on
// the window, loaded and reported as File > Open does.
#include "tests/app/updater_fixture.h"

#include <filesystem>

#include <wx/dnd.h>

#include <thread>

#include "app/command_line.h"
#include "firmware/Firmware.h"
#include "transfer/transfer.h"

namespace {

// How the arguments are read, from the process's own bytes and what the toolkit left of them.
TEST(CommandLineReading, FileOptionsAndWhatTheToolkitTook)
{
    const std::string odd_name = "\xFF\xFE.hex"; // not text in UTF-8
    const struct
    {
        const char* name;
        std::vector<std::string> raw;
        std::vector<wxString> toolkit; // as the toolkit left them
        CommandLine::Kind kind;
        std::string file_or_error;
    } cases[] = {
        {"nothing", {}, {}, CommandLine::NO_FILE, ""},
        {"a file", {"a.hex"}, {"a.hex"}, CommandLine::FILE, "a.hex"},
        {"a name the toolkit dropped", {odd_name}, {}, CommandLine::FILE, odd_name},
        {"the toolkit's options, one with its value apart",
         {"--display", ":7", "a.hex", "--class=X"},
         {"a.hex"},
         CommandLine::FILE,
         "a.hex"},
        {"a name beginning with '-'",
         {"-x.hex"},
         {"-x.hex"},
         CommandLine::REFUSED,
         "Unknown option \"-x.hex\"."},
        {"the same after --", {"--", "-x.hex"}, {"--", "-x.hex"}, CommandLine::FILE, "-x.hex"},
        {"-- the toolkit left out", {"--", "a.hex"}, {"a.hex"}, CommandLine::FILE, "a.hex"},
        {"an unknown option before a file",
         {"--foo", "a.hex"},
         {"--foo", "a.hex"},
         CommandLine::REFUSED,
         "Unknown option \"--foo\"."},
        {"an unknown option not text", {"-\xFF"}, {}, CommandLine::REFUSED, "Unknown option \"-\\xFF\"."},
        {"two files",
         {"a.hex", "b.hex"},
         {"a.hex", "b.hex"},
         CommandLine::REFUSED,
         "Name one firmware file at a time, not 2."},
        {"help", {"--help"}, {"--help"}, CommandLine::HELP, ""},
        {"version", {"--version", "a.hex"}, {"--version", "a.hex"}, CommandLine::VERSION, ""},
        {"help before version", {"--version", "--help"}, {"--version", "--help"}, CommandLine::HELP, ""},
        {"--version after -- is a file",
         {"--", "--version"},
         {"--", "--version"},
         CommandLine::FILE,
         "--version"},
        // What the toolkit left cannot be found in the arguments: its options are not
        // known for its own, and read as unknown rather than passed over.
        {"toolkit's leftovers unexplained",
         {"--class=X", "a.hex"},
         {"b.hex"},
         CommandLine::REFUSED,
         "Unknown option \"--class=X\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = ReadCommandLine(c.raw, c.toolkit);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.kind == CommandLine::REFUSED ? line.error : line.file, c.file_or_error);
    }
}

class CommandLineFileTest : public UpdaterTest
{
protected:
    // The default file holds 16 bytes; the one named holds 8.
    void SetUp() override
    {
        PlaceDefaultFirmware(":1010000000000000000000000000000000000000E0\n:00000001FF\n");
    }
    std::string NamedFile(const std::string& name)
    {
        return HexFile(name, 0x1000, std::vector<unsigned char>(8, 0x21));
    }
};

TEST_F(CommandLineFileTest, LoadsTheFileNamedInPlaceOfTheDefault)
{
    // The toolkit's own option, with its value apart, is its own; a name that is not text in
    // the locale keeps its bytes.
    StartApp({"--name", "tarvin", NamedFile("\xFF\xFE.hex")});
    EXPECT_EQ(Status(), "File loaded: (8)");
    EXPECT_EQ(Loaded().Image().length, 8);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CommandLineFileTest, NameBeginningWithDashAfterDoubleDash)
{
    NamedFile("-x.hex");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    StartApp({"--", "-x.hex"});
    std::filesystem::current_path(before);
    EXPECT_EQ(Status(), "File loaded: (8)");
    EXPECT_EQ(Loaded().Image().length, 8);
}

// A named file that cannot be opened loads nothing: Update then refuses with its error.
TEST_F(CommandLineFileTest, MissingFileLoadsNothingNotTheDefault)
{
    MidiCapture& port = AddPort("Instrument");
    StartApp({dir.File("missing.hex")});
    EXPECT_EQ(Status(), "Error: Can't open file.");
    EXPECT_TRUE(Loaded().Image().empty());
    EXPECT_EQ(Frame().GetStatusBar()->GetStatusText(1), "No firmware loaded");
    PressUpdate();
    EXPECT_EQ(Status(), "Error: Can't open file.");
    EXPECT_EQ(Controller().State(), TransferState::STATE_IDLE);
    ASSERT_TRUE(WaitForJackCycles(3));
    EXPECT_EQ(port.Count(), 0u);
    EXPECT_TRUE(boxes.empty());
}

struct RefusedCase
{
    const char* name;
    std::vector<std::string> args; // "FILE" stands for a file that exists
    const char* error;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedCommandLineTest : public CommandLineFileTest, public testing::WithParamInterface<RefusedCase>
{
};

// What the user meant is not known: the box says so, nothing is loaded, and the window
// does not open.
TEST_P(RefusedCommandLineTest, EndsWithABox)
{
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args)
        if (arg == "FILE")
            arg = NamedFile("named.hex");
    EXPECT_FALSE(TryStartApp(args));
    EXPECT_FALSE(HasFrame()); // and so no image at all
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tarvin Firmware Updater");
    EXPECT_TRUE(
        boxes[0].message.StartsWith(wxString(GetParam().error) + "\n\nUsage: tarvin-updater [FILE]\n"))
        << boxes[0].message;
    EXPECT_TRUE(boxes[0].style & wxICON_ERROR);
    EXPECT_EQ(ExitStatus(-1), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedCommandLineTest,
    testing::Values(
        RefusedCase{"UnknownOption", {"--some-option", "FILE"}, "Unknown option \"--some-option\"."},
        RefusedCase{"TwoFiles", {"FILE", "FILE"}, "Name one firmware file at a time, not 2."}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(Loaded().Image().length, 8);
}

class DropTest : public UpdaterTest
{
protected:
    bool Drop(const std::vector<std::string>& paths)
    {
        auto* target = dynamic_cast<wxFileDropTarget*>(Frame().GetDropTarget());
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
    EXPECT_EQ(Frame().GetStatusBar()->GetStatusText(1), "about 1 s"); // 4 x 250 ms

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
    EXPECT_EQ(Loaded().Image().length, 300);
    for (int i = 0; i < 5 && Controller().State() != TransferState::STATE_IDLE; ++i)
        Tick();
    EXPECT_EQ(Status(), "Download complete, sent 300 bytes");
    ASSERT_TRUE(port.WaitFor(4, std::chrono::seconds(2))); // header, 2 data, trailer
    const std::vector<Bytes> received = Received(port);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[1][8], '4'); // the first image's 0x44, as hex digits
    EXPECT_EQ(received[2][8], '4');
}

} // namespace
