// What only POSIX systems have in a folder: FIFOs, sockets and device files.
#include "tests/firmware/firmware_test_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/fifo.h"
#include "tests/support/scoped_env.h"

using ByteList = std::vector<unsigned char>;
using HexLoading = FirmwareTest;

// Anything but a regular file is refused at once, without waiting for a writer.
TEST_F(HexLoading, OnlyRegularFilesAreRead)
{
    const std::string fifo = dir.File("fifo.hex");
    ASSERT_TRUE(MakeFifo(fifo));
    const std::string link_to_fifo = dir.File("link-to-fifo.hex");
    std::filesystem::create_symlink(fifo, link_to_fifo);
    const std::string folder = dir.File("folder.hex");
    std::filesystem::create_directory(folder);

    const std::string socket_path = dir.File("socket.hex");
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);

    for (const std::string& path :
         {fifo, link_to_fifo, socket_path, std::string("/dev/null"), std::string("/dev/zero"), folder}) {
        SCOPED_TRACE(path);
        FifoWatchdog watchdog(fifo, std::chrono::seconds(5));
        EXPECT_FALSE(LoadPath(path));
        watchdog.Disarm();
        EXPECT_FALSE(watchdog.Fired()) << "the load waited on the FIFO";
        EXPECT_EQ(load.refusal.code, LoadError::LOAD_CANT_OPEN);
        EXPECT_EQ(console, "");
        // Never opened: the window keeps the image it had.
        EXPECT_FALSE(load.opened);
    }
    close(listener);

    // A symlink to a regular file is read as the file.
    const std::string link_to_file = dir.File("link.hex");
    std::filesystem::create_symlink(Write("real.hex", Bytes(":02100000DEAD63\n")), link_to_file);
    ASSERT_TRUE(LoadPath(link_to_file)) << console;
    EXPECT_EQ(Sent(), (ByteList{0xDE, 0xAD}));
}

// A file that cannot be opened says why in the system's own words, and the load prints
// nothing of it; where the system has no words (a FIFO), there is no reason.
TEST_F(HexLoading, AFileThatCannotBeOpenedGivesTheSystemsReason)
{
    // The system's English words, which the expected texts are: the test's locale.
    ScopedEnv plain("LC_ALL", "C");
    const std::string good = Write("good.hex", Bytes(":02100000DEAD63\n"));
    const std::string locked = Write("locked.hex", Bytes(":02100000DEAD63\n"));
    chmod(locked.c_str(), 0);
    const std::string fifo = dir.File("fifo.hex");
    ASSERT_TRUE(MakeFifo(fifo));
    const bool root = geteuid() == 0; // reads any file whatever its permissions
    const struct
    {
        const char* name;
        std::string path;
        int error; // 0: no words
    } cases[] = {
        {"missing", dir.File("missing.hex"), ENOENT},
        {"a folder", dir.Path(), EISDIR},
        {"under a file", good + "/firmware.hex", ENOTDIR},
        {"a FIFO", fifo, 0},
        {"no permission", locked, EACCES}, // not as root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error == EACCES && root)
            continue; // root reads a file whatever its permissions
        EXPECT_FALSE(LoadPath(c.path));
        EXPECT_FALSE(load.opened);
        EXPECT_EQ(load.refusal.code, LoadError::LOAD_CANT_OPEN);
        EXPECT_EQ(load.refusal.system_reason, c.error ? std::strerror(c.error) : "");
        EXPECT_EQ(console, "");
        // Nothing of it stays for the next load.
        ASSERT_TRUE(LoadPath(good));
        EXPECT_EQ(load.refusal.system_reason, "");
    }
}
