#include "tests/support/jack_namespace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string Failed(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

bool WriteProcFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

std::string EnterPrivateShm()
{
    if (unshare(CLONE_NEWNS) != 0) {
        const int as_is = errno;
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        // The kernel refuses a user namespace to a process with threads (EINVAL).
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return Failed("no mount namespace of its own (" + std::string(std::strerror(as_is)) +
                              ") nor a user namespace to make one in",
                          errno) +
                   "; run the tests as root, or where the kernel lets users make user namespaces";
        }
        // The same ids inside: what the tests write outside stays the user's.
        if (!WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
            return Failed("cannot map the user into a user namespace", errno);
        }
    }
    // Without this a shared root (systemd's) would carry the tmpfs back to the machine.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Failed("cannot make the namespace's mounts private", errno);
    if (mount("tarvin-test-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
        return Failed("cannot mount a tmpfs of its own on /dev/shm", errno);
    return "";
}

const std::string& Refusal()
{
    static const std::string refusal = EnterPrivateShm();
    return refusal;
}

class SkipWithoutPrivateShm : public testing::EmptyTestEventListener
{
    // A skip or fatal failure here keeps the test's body and SetUp from running.
    void OnTestStart(const testing::TestInfo&) override
    {
        if (Refusal().empty())
            return;
        const std::string why = "this test runs JACK servers and clients, and would share libjack's "
                                "registry and sockets in /dev/shm with every other JACK program on the "
                                "machine: " +
                                Refusal();
        if (std::getenv("TARVIN_REQUIRE_PRIVATE_JACK"))
            GTEST_FAIL() << why;
        GTEST_SKIP() << why;
    }
};

// At load time: before main, and so before any thread of the program or its libraries.
const bool entered [[maybe_unused]] = [] {
    Refusal();
    testing::UnitTest::GetInstance()->listeners().Append(new SkipWithoutPrivateShm);
    return true;
}();

} // namespace

const std::string& PrivateJackRefusal()
{
    return Refusal();
}
