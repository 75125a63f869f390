#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/image_file.h"
#include "cli/options.h"
#include "firmware/Firmware.h"
#include "transfer/settings_choices.h"
#include "transfer/transfer.h"
#include "transfer/transfer_output.h"

// Keeps every message the engine hands over, in order.
class RecordingOutput : public TransferOutput
{
public:
    std::vector<unsigned char> bytes;
    int messages = 0;
    void Send(const std::vector<unsigned char>& message) override
    {
        bytes.insert(bytes.end(), message.begin(), message.end());
        ++messages;
    }
    void Close() override {}
};

// What a transfer at `packet_size` sends, run by the same engine with no waiting.
static RecordingOutput TransferBytes(const Firmware& image, int packet_size)
{
    RecordingOutput output;
    TransferEngine engine;
    engine.settings.packet_size = packet_size;
    TransferStep step = engine.Start(image, output);
    while (step.next_delay_ms >= 0)
        step = engine.Tick();
    return output;
}

static std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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

// The regular file that export replaces for OUT.
struct Destination
{
    std::string path; // OUT, or the file a symbolic link OUT ends at, so that the link stays
    bool exists = false;
    struct stat status = {};
};

// Refuses (EXIT_SENDING) an OUT that exists and is anything but a regular file: replacing a
// device node, a FIFO or a link to either with a file of messages destroys it.
static Destination Resolve(const std::string& output)
{
    Destination d;
    d.path = output;
    struct stat link;
    if (lstat(output.c_str(), &link) != 0) {
        if (errno == ENOENT)
            return d;
        throw CommandError(EXIT_SENDING, "cannot write " + output + ": " + std::strerror(errno));
    }
    // Followed by the system, as any open() would, with its protection of links in shared folders.
    if (stat(output.c_str(), &d.status) != 0) {
        const std::string why = errno == ENOENT ? "a symbolic link to nothing" : std::strerror(errno);
        throw CommandError(EXIT_SENDING, "cannot write " + output + ": " + why);
    }
    if (!S_ISREG(d.status.st_mode))
        throw CommandError(EXIT_SENDING, output + " is " + Kind(d.status.st_mode) +
                                             ", not a regular file: export writes only a regular file, "
                                             "or standard output with -o -");
    d.exists = true;
    // Replacing is the folder's to allow, but a file its owner made read-only stays as it is.
    if (access(output.c_str(), W_OK) != 0)
        throw CommandError(EXIT_SENDING, "cannot write " + output + ": " + std::strerror(errno));
    if (!S_ISLNK(link.st_mode))
        return d;
    char* const real = realpath(output.c_str(), nullptr);
    struct stat check;
    const bool same =
        real && stat(real, &check) == 0 && check.st_dev == d.status.st_dev && check.st_ino == d.status.st_ino;
    if (real)
        d.path = real;
    std::free(real);
    if (!same)
        throw CommandError(EXIT_SENDING, "cannot write " + output + ": the file its link leads to moved");
    return d;
}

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

// Replaces the file whole: written unnamed (or under a temporary name with every signal
// held) beside it and renamed over it, so that it is never half written, a failed write
// leaves it as it was, and nothing is left behind whatever ends the program.
// Throws CommandError (EXIT_SENDING) when it cannot.
static void ReplaceFile(const Destination& d, const std::vector<unsigned char>& bytes)
{
    const std::string folder = Folder(d.path);
    mode_t mode = d.status.st_mode & 0777;
    if (!d.exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    std::optional<SignalsHeld> held;
    std::string temp;
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        held.emplace();
        temp = folder + "/.tarvin-send-XXXXXX";
        fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            throw CommandError(EXIT_SENDING, "cannot write in " + folder + ": " + std::strerror(errno));
    }
    fchmod(fd, mode);
    if (d.exists && geteuid() == 0)
        (void)!fchown(fd, d.status.st_uid, d.status.st_gid);
    int error = WriteAll(fd, bytes);
    if (!error && fsync(fd) != 0)
        error = errno;
    if (!error && temp.empty()) {
        held.emplace();
        error = LinkUnnamed(fd, folder, &temp);
        if (error)
            temp.clear();
    }
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && std::rename(temp.c_str(), d.path.c_str()) != 0)
        error = errno;
    if (error) {
        if (!temp.empty())
            unlink(temp.c_str());
        throw CommandError(EXIT_SENDING, "cannot write " + d.path + ": " + std::strerror(error));
    }
}

static bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

int ExportCommand(const Options& options)
{
    const bool to_standard_output = options.output == "-";
    // Replacing the firmware file with its messages would lose it.
    if (!to_standard_output && SameFile(options.file, options.output))
        throw CommandError(EXIT_USAGE, "-o " + options.output + " is the firmware file itself");
    const std::unique_ptr<Firmware> image = LoadImage(options.file);
    PrintImageWarnings(*image);
    const RecordingOutput transfer = TransferBytes(*image, options.packet_size);
    if (to_standard_output) {
        if (const int error = WriteAll(STDOUT_FILENO, transfer.bytes))
            throw CommandError(EXIT_SENDING,
                               std::string("cannot write standard output: ") + std::strerror(error));
        // Standard output holds the messages alone.
        std::cerr << "Wrote " << transfer.messages << " messages (" << transfer.bytes.size() << " bytes) for "
                  << image->length << " firmware bytes in " << options.packet_size
                  << "-byte packets to standard output." << std::endl;
        return 0;
    }
    ReplaceFile(Resolve(options.output), transfer.bytes);
    std::cout << "Wrote " << transfer.messages << " messages (" << transfer.bytes.size() << " bytes) for "
              << image->length << " firmware bytes in " << options.packet_size << "-byte packets to "
              << options.output << ".\n"
              << "Send them with at least the transfer's interval (" << ChoiceValues(kIntervalChoices, ", ", " or ")
              << " ms) between messages, e.g. amidi -p PORT -s " << options.output << " -i " << kDefaultIntervalMs
              << std::endl;
    return 0;
}
