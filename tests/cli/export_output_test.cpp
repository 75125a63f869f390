// Where export writes: a regular file replaced whole, through a symbolic link too, or
// standard output; never a device node, a FIFO or a folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "tests/cli/cli_run.h"
#include "tests/instrument/wire_text.h"
#include "tests/support/fifo.h"
#include "tests/support/files.h"
#include "tests/support/hex_text.h"

namespace fs = std::filesystem;
using std::chrono::seconds;

// Intel HEX: one record of eight bytes at address 0x1000, then the end record. The last byte of a
// record brings its sum to zero: 08 + 10 + 00 + 00 and the data 01 to 08 make 3C, and 100 - 3C is
// C4. Changing the data means working it out again.
static const std::string kExampleFile = ":081000000102030405060708C4\n:00000001FF\n";

class CliExportOutput : public testing::Test
{
protected:
    TempDir dir_;
    // Must stay below dir_: members are initialised in the order they are declared, and this one
    // calls dir_.File.
    std::string hex_ = dir_.File("example.hex");

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test exports a file
        // that was not written.
        ASSERT_TRUE(
            WriteFileBytes(hex_, std::vector<unsigned char>(kExampleFile.begin(), kExampleFile.end())));
    }

    // The whole transfer as one run of bytes: header, data, trailer. Eight firmware bytes fit one
    // data message, so the same bytes are expected with the default packet size and with --packet
    // 64.
    static std::vector<unsigned char> ExampleMessages()
    {
        std::vector<unsigned char> bytes = kExampleHeader;
        bytes.insert(bytes.end(), kExampleData.begin(), kExampleData.end());
        bytes.insert(bytes.end(), kExampleTrailer.begin(), kExampleTrailer.end());
        return bytes;
    }

    // Names in the test folder itself, links under their own names and subfolders not entered.
    // Compared before and after an export, they show a temporary file left behind.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path()))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// Device nodes made here, not the system's own: a regression must not replace /dev/null.
TEST_F(CliExportOutput, WhatIsNotARegularFileIsRefusedAndLeftAsItWas)
{
    // Making device nodes takes privileges that an ordinary user lacks. If either call fails, all
    // the device cases are skipped and the FIFO and folder cases still run.
    const bool devices = mknod(dir_.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                         mknod(dir_.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    ASSERT_TRUE(MakeFifo(dir_.File("fifo")));
    fs::create_directory(dir_.File("folder"));
    fs::create_symlink("fifo", dir_.File("link-to-fifo"));
    if (devices)
        fs::create_symlink("null", dir_.File("link-to-null"));
    const struct
    {
        const char* name;
        const char* kind;
        bool needs_devices;
    } cases[] = {
        {"null", "a character device", true},
        {"full", "a character device", true},
        {"link-to-null", "a character device", true},
        {"fifo", "a FIFO", false},
        {"link-to-fifo", "a FIFO", false},
        {"folder", "a folder", false},
    };
    // Taken once everything is in place, so that any later difference comes from the exports.
    const std::set<std::string> before = Names();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_devices && !devices) {
            std::cerr << "not root: no device node for " << c.name << "\n";
            continue;
        }
        const std::string out = dir_.File(c.name);
        // lstat looks at a link itself, not at what it points to, so a link replaced by a regular
        // file would show as a change.
        struct stat was;
        ASSERT_EQ(lstat(out.c_str(), &was), 0);
        // Opening a FIFO for writing can block until a reader comes. The watchdog's ten seconds
        // run out before RunCli's twenty, so that mistake is told apart from a plain timeout.
        FifoWatchdog watchdog(dir_.File("fifo"), seconds(10));
        const CliResult r = RunCli({"export", hex_, "-o", out}, seconds(20));
        EXPECT_FALSE(watchdog.Fired()) << "export opened the FIFO";
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_EQ(r.out, "");
        // For a link the message gives the link's own path but the kind of its target:
        // link-to-fifo is "a FIFO".
        EXPECT_EQ(r.err, "tarvin-send: " + out + " is " + c.kind +
                             ", not a regular file: export writes only a regular file, or standard output "
                             "with -o -\n");
        struct stat is;
        ASSERT_EQ(lstat(out.c_str(), &is), 0);
        // The mode includes the file type. The inode number tells a node left alone from a new one
        // of the same type put in its place.
        EXPECT_EQ(is.st_mode, was.st_mode);
        EXPECT_EQ(is.st_ino, was.st_ino);
        EXPECT_EQ(is.st_rdev, was.st_rdev);
    }
    EXPECT_EQ(Names(), before);
    EXPECT_TRUE(fs::is_empty(dir_.File("folder")));
}

TEST_F(CliExportOutput, ASymbolicLinkToARegularFileIsWrittenThrough)
{
    fs::create_directory(dir_.File("exports"));
    const std::string target = dir_.File("exports/tarvin.syx");
    ASSERT_TRUE(WriteFileBytes(target, {0xF0, 0x01, 0xF7}));
    // Permissions unlike the usual 0644 of a new file, so that a replacement which did not carry
    // them over would be noticed.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // A relative link from another folder, and a link to that link.
    const std::string link = dir_.File("latest.syx");
    const std::string second = dir_.File("again.syx");
    // A relative target is resolved from the folder holding the link, not from the working folder
    // of the process.
    fs::create_symlink("exports/tarvin.syx", link);
    fs::create_symlink("latest.syx", second);
    for (const std::string& out : {link, second}) {
        SCOPED_TRACE(out);
        // Puts the old content back each time; otherwise the second pass could succeed on what the
        // first one wrote.
        ASSERT_TRUE(WriteFileBytes(target, {0xF0, 0x01, 0xF7}));
        const CliResult r = RunCli({"export", hex_, "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFileBytes(target), ExampleMessages());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), "exports/tarvin.syx");
        EXPECT_EQ(fs::read_symlink(second), "latest.syx");
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"again.syx", "example.hex", "exports", "latest.syx"}));
    // Names() does not look into exports, so a temporary file left beside the target would show
    // only here.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.File("exports")), {}), 1);
}

TEST_F(CliExportOutput, DashWritesTheMessagesAloneToStandardOutput)
{
    const CliResult r = RunCli({"export", hex_, "-o", "-", "--packet", "64"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::vector<unsigned char>(r.out.begin(), r.out.end()), ExampleMessages());
    // The summary goes to standard error, so whatever reads standard output gets the messages and
    // nothing else.
    EXPECT_EQ(r.err,
              "Wrote 3 messages (59 bytes) for 8 firmware bytes in 64-byte packets to standard output.\n");
    // No file named "-" has been made.
    EXPECT_EQ(Names(), std::set<std::string>{"example.hex"});

    // Standard output that takes nothing: the failure is said, not success.
    ChildProcess full;
    // After -c and its script, sh takes the next argument as $0 and the rest as $@. exec puts
    // tarvin-send in the shell's place, so the status is its own. Writes to /dev/full fail for
    // lack of space.
    ASSERT_TRUE(full.Start(
        "sh", {"-c", "exec \"$0\" \"$@\" >/dev/full", TARVIN_SEND, "export", hex_, "-o", "-"}, true));
    EXPECT_EQ(full.WaitExit(seconds(20)), 4);
    EXPECT_EQ(full.ErrorOutput(), "tarvin-send: cannot write standard output: No space left on device\n");
}

// A write that ends part-way, by the size limit's signal (as an interruption would end it)
// or by its error (as a full disk would), leaves the old file as it was and nothing else.
TEST_F(CliExportOutput, AnExportCutShortLeavesTheOldFileAndNoTemporaryFile)
{
    // The limit below is 16 * 512 = 8192 bytes, less than even these 20000 firmware bytes, so the
    // export cannot finish.
    std::vector<unsigned char> image(20000);
    for (size_t k = 0; k < image.size(); ++k)
        image[k] = static_cast<unsigned char>(k * 7 + 1);
    const std::string big = dir_.File("big.hex");
    const std::string text = HexFileText("", image);
    ASSERT_TRUE(WriteFileBytes(big, std::vector<unsigned char>(text.begin(), text.end())));
    const std::string out = dir_.File("out.syx");
    const std::vector<unsigned char> old = {0xF0, 0x7D, 0x01, 0xF7};
    ASSERT_TRUE(WriteFileBytes(out, old));
    const std::set<std::string> before = Names();

    // 16 blocks of 512 bytes: the messages are about 40 KB.
    const struct
    {
        const char* name;
        // Empty leaves the signal's default action, which ends the process. trap '' ignores it,
        // and an ignored signal stays ignored across exec, so the write returns an error that
        // tarvin-send can report.
        const char* size_signal;
        int status;
        // Empty for the killed process, which gets no chance to write a message.
        std::string error;
    } cases[] = {
        {"killed by SIGXFSZ", "", 128 + SIGXFSZ, ""},
        {"write fails", "trap '' XFSZ;", 4, "tarvin-send: cannot write " + out + ": File too large\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess limited;
        ASSERT_TRUE(
            limited.Start("sh",
                          {"-c", std::string("ulimit -f 16; ") + c.size_signal + " exec \"$0\" \"$@\"",
                           TARVIN_SEND, "export", big, "-o", out},
                          true));
        EXPECT_EQ(limited.WaitExit(seconds(20)), c.status) << limited.ErrorOutput();
        EXPECT_EQ(limited.ErrorOutput(), c.error);
        // Death by a signal runs no destructors, so the old file survives only if the new bytes
        // were never written over it.
        EXPECT_EQ(ReadFileBytes(out), old);
        EXPECT_EQ(Names(), before);
    }
}
