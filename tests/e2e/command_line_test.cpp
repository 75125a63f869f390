// The updater's own process given a file or an option on its command line: the file named
// is the one loaded, or nothing is; never the default in its place.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/installed_updater.h"

using namespace std::chrono_literals;

static bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class CommandLineE2eTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(jack.Start());
        namespace fs = std::filesystem;
        fs::create_directories(tree.File("bin"));
        fs::create_directories(tree.File("Firmware"));
        fs::copy_file(TARVIN_UPDATER, executable);
        // The default holds 16 bytes, the files named 8.
        std::ofstream(tree.File("Firmware/Tarvin.hex")) << ":1010000000000000000000000000000000000000E0\n"
                                                           ":00000001FF\n";
    }
    std::string NamedFile(const std::string& name)
    {
        std::ofstream(tree.File(name), std::ios::binary) << ":081000000102030405060708C4\n:00000001FF\n";
        return tree.File(name);
    }

    JackServer jack;
    TempDir tree;
    const std::string executable = tree.File("bin/tarvin-updater");
    // The locale that cannot convert the bytes 0xFF 0xFE.
    ScopedEnv lang{"LANG", "C.UTF-8"};
    ScopedEnv all{"LC_ALL", "C.UTF-8"};
};

TEST_F(CommandLineE2eTest, NamesNotTextInTheLocaleAndAfterDoubleDashLoadThatFile)
{
    const std::string odd = NamedFile("\xFF\xFE.hex");
    NamedFile("-x.hex");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(tree.Path());
    const std::vector<std::vector<std::string>> cases = {{odd}, {"--", "-x.hex"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        ChildProcess updater;
        ASSERT_TRUE(updater.Start(executable, args));
        EXPECT_TRUE(updater.WaitForOutput("Loaded 8 bytes.", 20s)) << updater.Output();
        EXPECT_FALSE(Contains(updater.Output(), "Loaded 16 bytes.")) << updater.Output();
        EXPECT_FALSE(Contains(updater.Output(), "couldn't be converted")) << updater.Output();
        updater.Stop();
    }
    std::filesystem::current_path(before);
}

// A terminal user reads the line on standard error, a desktop user the box; the window
// does not open and nothing is loaded.
TEST_F(CommandLineE2eTest, UnknownOptionSaysSoAndEndsWithStatusOne)
{
    NamedFile("-x.hex");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(tree.Path());
    ChildProcess updater;
    ASSERT_TRUE(updater.Start(executable, {"-x.hex"}, true));
    std::filesystem::current_path(before);
    const auto box = FindWindow("Tarvin Firmware Updater", 20s);
    ASSERT_TRUE(box) << updater.ErrorOutput();
    EXPECT_TRUE(Contains(updater.ErrorOutput(), "tarvin-updater: Unknown option \"-x.hex\".\n"
                                                "Usage: tarvin-updater [FILE]\n"))
        << updater.ErrorOutput();
    ASSERT_TRUE(PressKeys(*box, {"Return"}));
    EXPECT_EQ(updater.WaitExit(10s), 1);
    EXPECT_FALSE(Contains(updater.Output(), "Loaded")) << updater.Output();
}

TEST_F(CommandLineE2eTest, HelpNeedsNoDisplay)
{
    ScopedEnv no_display("DISPLAY", "");
    ChildProcess updater;
    ASSERT_TRUE(updater.Start(executable, {"--help"}, true));
    EXPECT_EQ(updater.WaitExit(10s), 0);
    EXPECT_EQ(updater.Output().rfind("Usage: tarvin-updater [FILE]\n", 0), 0u) << updater.Output();
}
