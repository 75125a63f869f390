#include "platform/files.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

static bool english_system_words = false;

void UseEnglishSystemWords(bool english)
{
    english_system_words = english;
}

// The system's words for errno `error` in the user's language, taken from the user's
// locale for this text alone: the program's own locale is left as it is. Where that
// locale's text is not UTF-8, or the system keeps no translations (macOS), in English;
// in English too once UseEnglishSystemWords asked for it.
static std::string SystemWords(int error)
{
#if defined(__GLIBC__)
    const locale_t user = english_system_words ? locale_t(0) : newlocale(LC_ALL_MASK, "", locale_t(0));
    if (user) {
        const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, user), "UTF-8") == 0;
        const std::string words = utf8 ? strerror_l(error, user) : "";
        freelocale(user);
        if (!words.empty())
            return words;
    }
    if (const locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t(0))) {
        const std::string words = strerror_l(error, plain);
        freelocale(plain);
        return words;
    }
#endif
    return std::strerror(error);
}

// Why `mode` is no file to read: a folder has the system's words; a FIFO or a device none.
static std::string NotRegular(mode_t mode)
{
    return S_ISDIR(mode) ? SystemWords(EISDIR) : "";
}

ReadOnlyFile::~ReadOnlyFile()
{
    Close();
}

bool ReadOnlyFile::Open(const std::filesystem::path& path)
{
    Close();
    failure_.clear();
    const char* const name = path.c_str();
    if (*name == '\0') {
        failure_ = SystemWords(ENOENT);
        return false;
    }
    // stat() turns a FIFO or a device away without an open; the non-blocking open and
    // fstat() of what was opened settle it for a file swapped in between.
    struct stat info;
    if (stat(name, &info) != 0) {
        failure_ = SystemWords(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        failure_ = NotRegular(info.st_mode);
        return false;
    }
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        failure_ = SystemWords(errno);
        return false;
    }
    const bool stated = fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode)) {
        failure_ = stated ? NotRegular(info.st_mode) : SystemWords(errno);
        close(fd);
        return false;
    }
    handle_ = fd;
    return true;
}

long long ReadOnlyFile::Read(void* buffer, size_t size)
{
    if (handle_ == kClosed)
        return -1;
    for (;;) {
        const ssize_t n = read(int(handle_), buffer, size);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            failure_ = SystemWords(errno);
            return n;
        }
    }
}

void ReadOnlyFile::Close()
{
    if (handle_ != kClosed)
        close(int(handle_));
    handle_ = kClosed;
}

static std::string Kind(mode_t mode)
{
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "a file of another kind";
}

static ReplaceFailure Failure(ReplaceFailure::Reason reason, const std::string& path, const std::string& why)
{
    return ReplaceFailure{reason, path, why};
}

namespace {

// The regular file that replacing `path` replaces.
struct Destination
{
    std::string path; // the path, or the file a symbolic link there ends at, so the link stays
    bool exists = false;
    struct stat status = {};
};

} // namespace

static ReplaceFailure Resolve(const std::string& output, Destination& d)
{
    d.path = output;
    struct stat link;
    if (lstat(output.c_str(), &link) != 0) {
        if (errno == ENOENT)
            return {};
        return Failure(ReplaceFailure::CANNOT_WRITE, output, std::strerror(errno));
    }
    // Followed by the system, as any open() would, with its protection of links in shared folders.
    if (stat(output.c_str(), &d.status) != 0)
        return Failure(ReplaceFailure::CANNOT_WRITE, output,
                       errno == ENOENT ? "a symbolic link to nothing" : std::strerror(errno));
    if (!S_ISREG(d.status.st_mode))
        return Failure(ReplaceFailure::NOT_REGULAR, output, Kind(d.status.st_mode));
    d.exists = true;
    // Replacing is the folder's to allow, but a file its owner made read-only stays as it is.
    if (access(output.c_str(), W_OK) != 0)
        return Failure(ReplaceFailure::CANNOT_WRITE, output, std::strerror(errno));
    if (!S_ISLNK(link.st_mode))
        return {};
    char* const real = realpath(output.c_str(), nullptr);
    struct stat check;
    const bool same =
        real && stat(real, &check) == 0 && check.st_dev == d.status.st_dev && check.st_ino == d.status.st_ino;
    if (real)
        d.path = real;
    std::free(real);
    if (!same)
        return Failure(ReplaceFailure::CANNOT_WRITE, output, "the file its link leads to moved");
    return {};
}

namespace {

// Every signal that can be held, for as long as a temporary file has a name: one that
// ends the program then comes once the name is gone.
class SignalsHeld
{
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

} // namespace

static int WriteAll(int fd, const std::vector<unsigned char>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            return errno;
        if (n == 0)
            return EIO;
        if (n > 0)
            done += size_t(n);
    }
    return 0;
}

#ifdef O_TMPFILE
// Gives the unnamed file `fd` the name `temp` in `folder`, trying a few.
static int LinkUnnamed(int fd, const std::string& folder, std::string* temp)
{
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
    for (int n = 0; n < 100; ++n) {
        *temp = folder + "/.tarvin-send-" + std::to_string(getpid()) + "-" + std::to_string(n);
        if (linkat(fd, "", AT_FDCWD, temp->c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        // Without the privilege that takes, through the process's own view of its descriptors.
        if (errno == ENOENT &&
            linkat(AT_FDCWD, by_descriptor.c_str(), AT_FDCWD, temp->c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}
#endif

// Written unnamed where the system can (Linux), else under a temporary name with every
// signal held, and renamed over the file.
ReplaceFailure ReplaceWholeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    Destination d;
    if (ReplaceFailure refused = Resolve(path.native(), d); refused.reason != ReplaceFailure::NONE)
        return refused;
    const std::filesystem::path parent = std::filesystem::path(d.path).parent_path();
    const std::string folder = parent.empty() ? "." : parent.native();
    mode_t mode = d.status.st_mode & 0777;
    if (!d.exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    std::optional<SignalsHeld> held;
    std::string temp;
    int fd = -1;
#ifdef O_TMPFILE
    fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#endif
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        held.emplace();
        temp = folder + "/.tarvin-send-XXXXXX";
        fd = mkstemp(temp.data());
        if (fd < 0)
            return Failure(ReplaceFailure::CANNOT_WRITE_IN, folder, std::strerror(errno));
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    fchmod(fd, mode);
    if (d.exists && geteuid() == 0)
        (void)!fchown(fd, d.status.st_uid, d.status.st_gid);
    int error = WriteAll(fd, bytes);
    if (!error && fsync(fd) != 0)
        error = errno;
#ifdef O_TMPFILE
    if (!error && unnamed) {
        held.emplace();
        error = LinkUnnamed(fd, folder, &temp);
        if (error)
            temp.clear();
    }
#endif
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && std::rename(temp.c_str(), d.path.c_str()) != 0)
        error = errno;
    if (error) {
        if (!temp.empty())
            unlink(temp.c_str());
        return Failure(ReplaceFailure::CANNOT_WRITE, d.path, std::strerror(error));
    }
    return {};
}

std::string WriteStandardOutput(const std::vector<unsigned char>& bytes)
{
    const int error = WriteAll(STDOUT_FILENO, bytes);
    return error ? std::strerror(error) : "";
}

bool StandardOutputWritten(std::string& why)
{
    why.clear();
    errno = 0;
    if (std::fflush(stdout) != 0) {
        if (errno)
            why = SystemWords(errno);
        return false;
    }
    return !std::ferror(stdout);
}

bool BackslashSeparatesFolders()
{
    return false;
}

std::filesystem::path ExecutablePath()
{
#if defined(__linux__)
    // The kernel's own record of it, in the file system's bytes, whatever the locale.
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (size_t(n) < buffer.size())
            return std::string(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 2);
    }
#elif defined(__APPLE__)
    // Not run on this project's machines.
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (_NSGetExecutablePath(path.data(), &size) != 0)
        return {};
    path.resize(std::strlen(path.c_str()));
    std::error_code ignored;
    const std::filesystem::path real = std::filesystem::canonical(path, ignored);
    return real.empty() ? std::filesystem::path(path) : real;
#else
    return {};
#endif
}

std::filesystem::path UserDataFolder()
{
    const auto absolute = [](const char* value) { return value && value[0] == '/'; };
    const char* const home = std::getenv("HOME");
#if defined(__APPLE__)
    if (absolute(home))
        return std::filesystem::path(home) / "Library" / "Application Support";
#else
    // A relative XDG_DATA_HOME is invalid and to be ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); absolute(data))
        return data;
    if (absolute(home))
        return std::filesystem::path(home) / ".local" / "share";
#endif
    return {};
}
