// The updater as the Debian package lays it out: the program and its Firmware folder in
// lib/tarvin-updater/, the command a relative link in bin/. Started through the link, as a
// menu entry or a shell starts it, it finds the default file beside its own folder.

#include <filesystem>
#include <fstream>

#include "tests/e2e/installed_updater.h"

using namespace std::chrono_literals;

TEST(InstalledLayout, StartedThroughTheCommandLinkLoadsItsOwnDefaultFile)
{
    JackServer jack;
    ASSERT_TRUE(jack.Start());
    TempDir root;
    namespace fs = std::filesystem;
    fs::create_directories(root.File("lib/tarvin-updater/bin"));
    fs::create_directories(root.File("lib/tarvin-updater/Firmware"));
    fs::create_directories(root.File("bin"));
    fs::create_directories(root.File("Firmware"));
    fs::copy_file(TARVIN_UPDATER, root.File("lib/tarvin-updater/bin/tarvin-updater"));
    fs::create_symlink("../lib/tarvin-updater/bin/tarvin-updater", root.File("bin/tarvin-updater"));
    // Eight bytes in the program's own folder; sixteen where the link's folder would lead.
    std::ofstream(root.File("lib/tarvin-updater/Firmware/Tarvin.hex")) << ":081000000102030405060708C4\n"
                                                                          ":00000001FF\n";
    std::ofstream(root.File("Firmware/Tarvin.hex")) << ":1010000000000000000000000000000000000000E0\n"
                                                       ":00000001FF\n";

    ChildProcess updater;
    ASSERT_TRUE(updater.Start(root.File("bin/tarvin-updater"), {}));
    EXPECT_TRUE(updater.WaitForOutput("Loaded 8 bytes.", 20s)) << updater.Output();
    EXPECT_EQ(updater.CountInOutput("Loaded 16 bytes."), 0) << updater.Output();
    updater.Stop();
}
