#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/image_file.h"
#include "cli/options.h"
#include "firmware/Firmware.h"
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

// Writes under a temporary name beside `path` and renames it, so that OUT is never left
// half written. Throws CommandError (EXIT_SENDING) when it cannot.
static void WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::string temp = Folder(path) + "/.tarvin-send-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        throw CommandError(EXIT_SENDING, "cannot write in " + Folder(path) + ": " + std::strerror(errno));
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    size_t done = 0;
    int error = 0;
    while (done < bytes.size() && !error) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            done += size_t(n);
    }
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && std::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(temp.c_str());
        throw CommandError(EXIT_SENDING, "cannot write " + path + ": " + std::strerror(error));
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
    // Replacing the firmware file with its messages would lose it.
    if (SameFile(options.file, options.output))
        throw CommandError(EXIT_USAGE, "-o " + options.output + " is the firmware file itself");
    const std::unique_ptr<Firmware> image = LoadImage(options.file);
    PrintImageWarnings(*image);
    const RecordingOutput transfer = TransferBytes(*image, options.packet_size);
    WriteWhole(options.output, transfer.bytes);
    std::cout << "Wrote " << transfer.messages << " messages (" << transfer.bytes.size() << " bytes) for "
              << image->length << " firmware bytes in " << options.packet_size << "-byte packets to "
              << options.output << ".\n"
              << "Send them with at least the transfer's interval (150, 250 or 500 ms) between messages, "
                 "e.g. amidi -p PORT -s "
              << options.output << " -i 250" << std::endl;
    return 0;
}
