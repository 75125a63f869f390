// The updater installed under a folder whose name is not ASCII, started under the C
// locale: the default firmware file is found in the file system's own bytes.

#include <filesystem>
#include <fstream>

#include "tests/e2e/installed_updater.h"

using namespace std::chrono_literals;

TEST(NonAsciiFolder, DefaultFileLoadsUnderEveryLocale)
{
    JackServer jack;
    ASSERT_TRUE(jack.Start());
    TempDir tmp;
    // "Prüfung-ファーム" in UTF-8, as the file system holds it.
    const std::string root = tmp.File("Pr\xC3\xBC"
                                      "fung-\xE3\x83\x95\xE3\x82\xA1\xE3\x83\xBC\xE3\x83\xA0");
    namespace fs = std::filesystem;
    fs::create_directories(root + "/bin");
    fs::create_directories(root + "/Firmware");
    const std::string executable = root + "/bin/tarvin-updater";
    fs::copy_file(TARVIN_UPDATER, executable);
    // Eight bytes at 0x1000.
    std::ofstream(root + "/Firmware/Tarvin.hex", std::ios::binary) << ":081000000102030405060708C4\n"
                                                                      ":00000001FF\n";

    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        ScopedEnv lang("LANG", locale);
        ScopedEnv all("LC_ALL", locale);
        ChildProcess updater;
        ASSERT_TRUE(updater.Start(executable, {}));
        EXPECT_TRUE(updater.WaitForOutput("Loaded 8 bytes.", 20s)) << updater.Output();
        EXPECT_EQ(CountLines(updater.Output(), "Checksum 65502 bytes."), 1u) << updater.Output();
        updater.Stop();
    }
}
